#include "game/ads/AdsManeger.h"

#include <vector>

#include "game/play/GameManeger.h"
#include "game/ui/UIManeger.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/ui.h"

AdsManeger* AdsManeger::instance = nullptr;

void AdsManeger::awake() {
    if (!instance) instance = this;
    isInterstitialAdsLoaded = false;
    isNativeLoaded = false;
    isRewardAdLoaded = false;
    if (!hasNetwork()) return;
    if (enableInterstitial) {
        _allowOfRequestInterstitial2 = _allowOfRequestAds;
        startRoutine(sendRequestInterstitialAd());
    }
    if (enableRewardAd) {
        numberOfCanShowRewardAdAfterEveryLoss = _numberOfCanShowRewardAdAfterEveryLoss;
        _allowOfRequestReward2 = _allowOfRequestAds;
        startRoutine(sendRequestRewardAd());
    }
    if (enableNativeAd) {
        _allowOfRequestNative2 = _allowOfRequestAds;
        startRoutine(sendRequestNativeAd());
    }
}

void AdsManeger::onDestroy() {
    if (instance == this) instance = nullptr;
    // The handlers point at this object: cut them loose before it goes.
    if (_interstitialAd) {
        _interstitialAd->onAdLoaded.clear();
        _interstitialAd->onAdFailedToLoad.clear();
        _interstitialAd->onAdClosed.clear();
        _interstitialAd->onAdFailedToShow.clear();
    }
    if (_rewardAd) {
        _rewardAd->onAdClosed.clear();
        _rewardAd->onAdLoaded.clear();
        _rewardAd->onAdFailedToLoad.clear();
        _rewardAd->onAdFailedToShow.clear();
        _rewardAd->onUserEarnedReward.clear();
    }
    if (_nativeLoader) {
        _nativeLoader->onNativeAdLoaded.clear();
        _nativeLoader->onAdFailedToLoad.clear();
    }
    _interstitialAd.reset();
    _rewardAd.reset();
    _nativeLoader.reset();
    _nativeAd.reset();
}

bool AdsManeger::hasNetwork() const {
    return engine().reachability() != platform::Reachability::NotReachable;
}

// ---- requests ----

void AdsManeger::RequestInterstitialAd() {
    _allowOfRequestInterstitial2 = _allowOfRequestAds;
    startRoutine(sendRequestInterstitialAd());
}

void AdsManeger::RequestRewardAd() {
    _allowOfRequestReward2 = _allowOfRequestAds;
    startRoutine(sendRequestRewardAd());
}

void AdsManeger::RequestNativeAd() {
    _allowOfRequestNative2 = _allowOfRequestAds;
    startRoutine(sendRequestNativeAd());
}

void AdsManeger::ShowInterstitalAd() {
    if (_interstitialAd) _interstitialAd->show();
}

void AdsManeger::ShowRewardAd() {
    if (!_rewardAd) return;
    // A reward reported before this show began belongs to no one.
    _isRewardReceived = false;
    _isRewardAdShowing = true;
    _rewardAd->show();
}

void AdsManeger::ResetNumberOfCanShowRewardVideoAfterEveryLoss() {
    numberOfCanShowRewardAdAfterEveryLoss = _numberOfCanShowRewardAdAfterEveryLoss;
}

platform::Routine AdsManeger::sendRequestInterstitialAd() {
    // The previous object, if any, is dropped here and gets no more events.
    _interstitialAd = engine().ads().createInterstitial(_interstitialId);
    _interstitialAd->onAdLoaded.subscribe(
        [this](platform::InterstitialAd&) { interstitialAd_OnAdLoaded(); });
    _interstitialAd->onAdFailedToLoad.subscribe(
        [this](platform::InterstitialAd&, const platform::AdError& e) {
            interstitialAd_OnAdFailedToLoad(e);
        });
    _interstitialAd->onAdClosed.subscribe(
        [this](platform::InterstitialAd&) { interstitialAd_OnAdClosed(); });
    _interstitialAd->onAdFailedToShow.subscribe(
        [this](platform::InterstitialAd&, const platform::AdError& e) {
            interstitialAd_OnAdFailedToShow(e);
        });
    _interstitialAd->load(platform::AdRequest{});
    co_await platform::NextFrame{};
}

platform::Routine AdsManeger::sendRequestRewardAd() {
    _rewardAd = engine().ads().createRewarded(_rewardId);
    // Showing events of an ad that was replaced are not about the ad on screen.
    _rewardAd->onAdClosed.subscribe([this](platform::RewardedAd& sender) {
        if (&sender == _rewardAd.get()) rewardAd_OnAdClosed();
    });
    _rewardAd->onAdLoaded.subscribe([this](platform::RewardedAd&) { rewardAd_OnAdLoaded(); });
    _rewardAd->onAdFailedToLoad.subscribe(
        [this](platform::RewardedAd&, const platform::AdError& e) {
            rewardAd_OnAdFailedToLoad(e);
        });
    _rewardAd->onAdFailedToShow.subscribe(
        [this](platform::RewardedAd& sender, const platform::AdError& e) {
            if (&sender == _rewardAd.get()) rewardAd_OnAdFailedToShow(e);
        });
    _rewardAd->onUserEarnedReward.subscribe(
        [this](platform::RewardedAd& sender, const platform::Reward& r) {
            if (&sender == _rewardAd.get()) rewardAd_OnUserEarnedReward(r);
        });
    _rewardAd->load(platform::AdRequest{});
    co_await platform::NextFrame{};
}

platform::Routine AdsManeger::sendRequestNativeAd() {
    // Kept only so the loader lives until it answers.
    _nativeLoader = engine().ads().createNativeLoader(_nativeId);
    _nativeLoader->onNativeAdLoaded.subscribe(
        [this](platform::AdLoader&, std::shared_ptr<platform::NativeAd> ad) {
            nativeAd_OnUnifiedNativeAdLoaded(std::move(ad));
        });
    _nativeLoader->onAdFailedToLoad.subscribe(
        [this](platform::AdLoader&, const platform::AdError& e) {
            nativeAd_OnAdFailedToNativeAdLoad(e);
        });
    _nativeLoader->load(platform::AdRequest{});
    co_await platform::NextFrame{};
}

// ---- loading events ----

void AdsManeger::interstitialAd_OnAdLoaded() { isInterstitialAdsLoaded = true; }

void AdsManeger::interstitialAd_OnAdFailedToLoad(const platform::AdError&) {
    isInterstitialAdsLoaded = false;
    if (_allowOfRequestInterstitial2 >= 1) {
        --_allowOfRequestInterstitial2;
        auto raising = _interstitialAd;  // the retry replaces it while its event is being raised
        startRoutine(sendRequestInterstitialAd());
    }
}

void AdsManeger::interstitialAd_OnAdClosed() { reloadInterstitialIfSpent(); }

// A failed show spends the ad as a close does; left counted as loaded, it would be shown and
// fail at every restart, and never be replaced.
void AdsManeger::interstitialAd_OnAdFailedToShow(const platform::AdError&) {
    reloadInterstitialIfSpent();
}

void AdsManeger::reloadInterstitialIfSpent() {
    if (_interstitialAd && _interstitialAd->isLoaded()) return;
    isInterstitialAdsLoaded = false;
    if (hasNetwork()) {
        auto raising = _interstitialAd;  // the reload replaces it while its event is raised
        startRoutine(sendRequestInterstitialAd());
    }
}

void AdsManeger::rewardAd_OnAdLoaded() { isRewardAdLoaded = true; }

void AdsManeger::rewardAd_OnAdFailedToLoad(const platform::AdError&) {
    isRewardAdLoaded = false;
    if (_allowOfRequestReward2 >= 1) {
        --_allowOfRequestReward2;
        auto raising = _rewardAd;
        startRoutine(sendRequestRewardAd());
    }
}

void AdsManeger::nativeAd_OnAdFailedToNativeAdLoad(const platform::AdError&) {
    isNativeLoaded = false;
    if (_allowOfRequestNative2 >= 1) {
        --_allowOfRequestNative2;
        auto raising = _nativeLoader;
        startRoutine(sendRequestNativeAd());
    }
}

// ---- the rewarded continue ----

// A reward counts only while its ad is on screen: one reported after the close would
// otherwise pay out at the close of the next ad, watched or not.
void AdsManeger::rewardAd_OnUserEarnedReward(const platform::Reward&) {
    if (_isRewardAdShowing) _isRewardReceived = true;
}

// The loss menu keeps its offer, says the video could not play and lets its countdown go on;
// the spent ad is replaced, so that continue either shows the new one or, with none loaded,
// turns the menu into its restart form.
void AdsManeger::rewardAd_OnAdFailedToShow(const platform::AdError&) {
    _isRewardAdShowing = false;
    _isRewardReceived = false;
    if (UIManeger::instance) UIManeger::instance->ShowRewardVideoFailed();
    reloadRewardAdIfSpent();
}

void AdsManeger::rewardAd_OnAdClosed() {
    _isRewardAdShowing = false;
    UIManeger* ui = UIManeger::instance;
    // Only the run whose loss menu still waits for the video goes on: one restarted meanwhile
    // (No thanks reached behind the video) is over, and its reward with it.
    if (!ui || !ui->_isLossMenuShowed) {
        _isRewardReceived = false;
    } else if (_isRewardReceived) {
        if (ui) ui->HideLossMenu();
        if (GameManeger::Instance) GameManeger::Instance->ContinueAfterLoss();
        if (ui) ui->showHeader(true);
        _isRewardReceived = false;
    } else {
        ui->ShowLossMenuAfterNotCompletWatchRewardVideo();
    }
    reloadRewardAdIfSpent();
}

void AdsManeger::reloadRewardAdIfSpent() {
    if (_rewardAd && _rewardAd->isLoaded()) return;
    isRewardAdLoaded = false;
    if (hasNetwork()) {
        auto raising = _rewardAd;
        startRoutine(sendRequestRewardAd());
    }
}

// ---- the native panel ----

void AdsManeger::nativeAd_OnUnifiedNativeAdLoaded(std::shared_ptr<platform::NativeAd> ad) {
    isNativeLoaded = true;
    _nativeAd = std::move(ad);
    if (!_nativeAd) return;
    platform::NativeAd& n = *_nativeAd;
    if (_adIcon) _adIcon->texture = n.iconTexture();
    if (_adChoicesIcon) _adChoicesIcon->texture = n.adChoicesLogoTexture();
    if (_adHeadline) _adHeadline->setText(n.headlineText());
    if (_adCallToAction) _adCallToAction->setText(n.callToActionText());
    if (_adAdvertiser) _adAdvertiser->setText(n.advertiserText());
    // An advertisement may come without images: the panel then shows no main image.
    std::vector<const platform::Texture*> images = n.imageTextures();
    if (_adMainImage) {
        _adMainImage->texture = images.empty() ? nullptr : images.front();
        _adMainImage->gameObject().setActive(!images.empty());
    }
    auto objectOf = [](platform::Component* c) { return c ? &c->gameObject() : nullptr; };
    n.registerIconImageGameObject(objectOf(_adIcon));
    n.registerAdChoicesLogoGameObject(objectOf(_adChoicesIcon));
    n.registerHeadlineTextGameObject(objectOf(_adHeadline));
    n.registerAdvertiserTextGameObject(objectOf(_adAdvertiser));
    n.registerCallToActionGameObject(objectOf(_adCallToAction));
    std::vector<platform::GameObject*> imageObjects;
    if (_adMainImage) imageObjects.push_back(&_adMainImage->gameObject());
    n.registerImageGameObjects(std::move(imageObjects));
}
