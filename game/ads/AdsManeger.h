#pragma once
// Keeps interstitial, rewarded and native advertisements loaded, with bounded retries; the
// rewarded continue and the native advertisement panel.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace platform {
class InterstitialAd;
class RewardedAd;
class NativeAd;
class AdLoader;
class RawImage;
class Text;
struct AdError;
struct Reward;
}  // namespace platform

class AdsManeger : public platform::Component {
  public:
    static AdsManeger* instance;

    bool enableInterstitial = false;
    std::string _interstitialId;
    bool enableNativeAd = false;
    std::string _nativeId;
    bool enableRewardAd = false;
    std::string _rewardId;
    int32_t numberOfCanShowRewardAdAfterEveryLoss = 0;
    int32_t _numberOfCanShowRewardAdAfterEveryLoss = 0;
    bool isNativeLoaded = false;
    bool isRewardAdLoaded = false;
    bool isInterstitialAdsLoaded = false;
    std::shared_ptr<platform::InterstitialAd> _interstitialAd;
    std::shared_ptr<platform::NativeAd> _nativeAd;
    std::shared_ptr<platform::RewardedAd> _rewardAd;
    int32_t _allowOfRequestAds = 0;
    int32_t _allowOfRequestNative2 = 0;
    int32_t _allowOfRequestReward2 = 0;
    int32_t _allowOfRequestInterstitial2 = 0;
    platform::RawImage* _adIcon = nullptr;
    platform::RawImage* _adChoicesIcon = nullptr;
    platform::RawImage* _adMainImage = nullptr;
    platform::Text* _adHeadline = nullptr;
    platform::Text* _adCallToAction = nullptr;
    platform::Text* _adAdvertiser = nullptr;
    bool _isRewardReceived = false;
    // From ShowRewardAd to that ad's close or failed show: only then may a reward count.
    bool _isRewardAdShowing = false;
    // The loader of the native request in flight; the network keeps ads only while we do.
    std::shared_ptr<platform::AdLoader> _nativeLoader;

    void awake() override;
    void onDestroy() override;

    void RequestInterstitialAd();
    void RequestRewardAd();
    void RequestNativeAd();
    void ShowInterstitalAd();
    void ShowRewardAd();
    void ResetNumberOfCanShowRewardVideoAfterEveryLoss();

    platform::Routine sendRequestInterstitialAd();
    platform::Routine sendRequestRewardAd();
    platform::Routine sendRequestNativeAd();

    // Advertising events.
    void interstitialAd_OnAdLoaded();
    void interstitialAd_OnAdFailedToLoad(const platform::AdError& error);
    void interstitialAd_OnAdClosed();
    void interstitialAd_OnAdFailedToShow(const platform::AdError& error);
    void rewardAd_OnAdClosed();
    void rewardAd_OnAdLoaded();
    void rewardAd_OnAdFailedToLoad(const platform::AdError& error);
    void rewardAd_OnAdFailedToShow(const platform::AdError& error);
    void rewardAd_OnUserEarnedReward(const platform::Reward& reward);
    void nativeAd_OnUnifiedNativeAdLoaded(std::shared_ptr<platform::NativeAd> ad);
    void nativeAd_OnAdFailedToNativeAdLoad(const platform::AdError& error);

    bool hasNetwork() const;
    // After a close or a failed show: an ad the SDK no longer holds loaded is requested again
    // when the network allows, on the retries left in the cycle.
    void reloadInterstitialIfSpent();
    void reloadRewardAdIfSpent();
};
