#pragma once
// The advertising SDK interface and the local simulated ad network.
//
// The game creates an ad object for an ad unit, subscribes to its events, loads it with a plain
// request, asks whether it is loaded and shows it. Events are raised only from
// AdNetwork::pumpEvents(), which the engine calls between frames on the main thread, never from
// inside load() or show(). The network holds ads weakly: an ad the game drops gets no more events.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/sprite.h"

namespace platform {

class GameObject;

enum class AdFormat : uint8_t { Interstitial, Rewarded, Native };
// "interstitial", "rewarded", "native"
const char* adFormatName(AdFormat format);

// The words of the simulated network's full-screen test ads (platform/adscreen), in the
// player's language: the scene stores them in the assets as "adScreen", and the ad screen takes
// them when an ad opens. English until then.
struct AdScreenWords {
    std::string badge = "TEST AD";
    std::string title = "TEST ADVERTISEMENT";
    std::string rewardedTitle = "TEST ADVERTISEMENT \xE2\x80\x94 rewarded";
    std::string interstitialUnit = "Simulated interstitial \xC2\xB7 ad unit ";  // the unit follows
    std::string rewardedUnit = "Simulated rewarded ad \xC2\xB7 ad unit ";
    std::string advertiser = "Ringshot test ads";
    std::string standIn = "A stand-in for a real advertisement";
    std::string back = "Tap \xC3\x97 to go back to the game";
    std::string rewardIn = "Reward in {seconds}";
    std::string earned = "Reward earned";
    std::string collect = "Tap \xC3\x97 to collect your reward";
    std::string lost = "Close now and the reward is lost";
};

struct AdRequest {};
struct AdError {
    std::string message;
};
struct Reward {
    std::string type;
    double amount = 0;
};

// A small multicast: handlers are called in subscription order.
template <class... A>
class AdEvent {
  public:
    using Handler = std::function<void(A...)>;
    void subscribe(Handler handler) {
        if (handler) handlers_.push_back(std::move(handler));
    }
    void clear() { handlers_.clear(); }
    size_t size() const { return handlers_.size(); }
    // Handlers added while raising wait for the next raise.
    void raise(A... args) const {
        const size_t n = handlers_.size();
        for (size_t i = 0; i < n && i < handlers_.size(); ++i) {
            Handler h = handlers_[i];  // a copy: the list may change while it runs
            h(args...);
        }
    }

  private:
    std::vector<Handler> handlers_;
};

class InterstitialAd {
  public:
    virtual ~InterstitialAd() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual const std::string& unitId() const = 0;

    AdEvent<InterstitialAd&> onAdLoaded;
    AdEvent<InterstitialAd&, const AdError&> onAdFailedToLoad;
    AdEvent<InterstitialAd&> onAdClosed;
    AdEvent<InterstitialAd&, const AdError&> onAdFailedToShow;
};

class RewardedAd {
  public:
    virtual ~RewardedAd() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual const std::string& unitId() const = 0;

    AdEvent<RewardedAd&> onAdLoaded;
    AdEvent<RewardedAd&, const AdError&> onAdFailedToLoad;
    AdEvent<RewardedAd&> onAdClosed;
    AdEvent<RewardedAd&, const AdError&> onAdFailedToShow;
    AdEvent<RewardedAd&, const Reward&> onUserEarnedReward;
};

// A loaded native ad: its assets, and the objects that show them (so taps reach the network).
class NativeAd {
  public:
    virtual ~NativeAd() = default;
    virtual const Texture* iconTexture() const = 0;
    virtual const Texture* adChoicesLogoTexture() const = 0;
    virtual std::string headlineText() const = 0;
    virtual std::string callToActionText() const = 0;
    virtual std::string advertiserText() const = 0;
    virtual std::vector<const Texture*> imageTextures() const = 0;

    virtual bool registerIconImageGameObject(GameObject* object) = 0;
    virtual bool registerAdChoicesLogoGameObject(GameObject* object) = 0;
    virtual bool registerHeadlineTextGameObject(GameObject* object) = 0;
    virtual bool registerAdvertiserTextGameObject(GameObject* object) = 0;
    virtual bool registerCallToActionGameObject(GameObject* object) = 0;
    virtual bool registerImageGameObjects(std::vector<GameObject*> objects) = 0;
};

// Loads native ads for one ad unit; each load answers with one event.
class AdLoader {
  public:
    virtual ~AdLoader() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual const std::string& unitId() const = 0;

    AdEvent<AdLoader&, std::shared_ptr<NativeAd>> onNativeAdLoaded;
    AdEvent<AdLoader&, const AdError&> onAdFailedToLoad;
};

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(std::string unitId) = 0;
    virtual std::shared_ptr<RewardedAd> createRewarded(std::string unitId) = 0;
    virtual std::shared_ptr<AdLoader> createNativeLoader(std::string unitId) = 0;
    // Raises the events that became due, on the calling (main) thread, between frames.
    virtual void pumpEvents() = 0;
};

namespace detail {
class SimulatedAd;
struct PendingAdEvent;
}  // namespace detail

// The native ad the simulated network hands out: solid-colour textures and fixed texts.
class SimulatedNativeAd : public NativeAd {
  public:
    explicit SimulatedNativeAd(int imageCount);
    const Texture* iconTexture() const override { return &icon_; }
    const Texture* adChoicesLogoTexture() const override { return &adChoices_; }
    std::string headlineText() const override { return "Test ad"; }
    std::string callToActionText() const override { return "Install"; }
    std::string advertiserText() const override { return "Ringshot test ads"; }
    std::vector<const Texture*> imageTextures() const override;

    bool registerIconImageGameObject(GameObject* object) override;
    bool registerAdChoicesLogoGameObject(GameObject* object) override;
    bool registerHeadlineTextGameObject(GameObject* object) override;
    bool registerAdvertiserTextGameObject(GameObject* object) override;
    bool registerCallToActionGameObject(GameObject* object) override;
    bool registerImageGameObjects(std::vector<GameObject*> objects) override;

    // What was registered, for tests.
    GameObject* iconObject() const { return iconObject_; }
    GameObject* adChoicesObject() const { return adChoicesObject_; }
    GameObject* headlineObject() const { return headlineObject_; }
    GameObject* advertiserObject() const { return advertiserObject_; }
    GameObject* callToActionObject() const { return callToActionObject_; }
    const std::vector<GameObject*>& imageObjects() const { return imageObjects_; }

  private:
    Texture icon_, adChoices_;
    std::vector<Texture> images_;  // never resized after construction: pointers stay valid
    GameObject* iconObject_ = nullptr;
    GameObject* adChoicesObject_ = nullptr;
    GameObject* headlineObject_ = nullptr;
    GameObject* advertiserObject_ = nullptr;
    GameObject* callToActionObject_ = nullptr;
    std::vector<GameObject*> imageObjects_;
};

// A local stand-in for the ad network, scriptable from tests and the headless runtime.
class SimulatedAdNetwork : public AdNetwork {
  public:
    SimulatedAdNetwork();
    ~SimulatedAdNetwork() override;
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    std::shared_ptr<InterstitialAd> createInterstitial(std::string unitId) override;
    std::shared_ptr<RewardedAd> createRewarded(std::string unitId) override;
    std::shared_ptr<AdLoader> createNativeLoader(std::string unitId) override;
    void pumpEvents() override;

    // Whether loads made from now on succeed (default: yes).
    void setFill(bool fill) {
        if (replay_) note(fill ? 1 : 0);
        fill_ = fill;
    }
    bool fill() const { return fill_; }
    // Events are raised after this many pumps (at least one; default 1).
    void setLatencyFrames(int frames) { latency_ = frames < 1 ? 1 : frames; }
    int latencyFrames() const { return latency_; }
    // Whether shows from now on fail (onAdFailedToShow).
    void setShowFails(bool fails) {
        if (replay_) note(fails ? 3 : 2);
        showFails_ = fails;
    }
    bool showFails() const { return showFails_; }
    // Whether a rewarded ad that pays reports the reward after its close instead of before, as
    // some networks do.
    void setRewardAfterClose(bool late) {
        if (replay_) note(late ? 5 : 4);
        rewardAfterClose_ = late;
    }
    bool rewardAfterClose() const { return rewardAfterClose_; }
    // Images in native ads loaded from now on (0 allowed).
    void setNativeImageCount(int count) { nativeImages_ = count < 0 ? 0 : count; }
    // What a rewarded ad pays.
    void setReward(Reward reward) { reward_ = std::move(reward); }
    void setRecorder(Recorder* recorder) { recorder_ = recorder; }
    // A replay's recorder sees the switches above and the closes below (null: none).
    void setReplayRecorder(ReplayRecorder* recorder) { replay_ = recorder; }

    // The interstitial or rewarded ad on screen, if any.
    struct ShownAd {
        AdFormat format;
        std::string unitId;
    };
    std::optional<ShownAd> shownAd() const;
    // Only the format of the ad on screen: no copy of its unit id, so cheap for every frame.
    std::optional<AdFormat> shownFormat() const;
    // The rewarded ad on screen pays out, then closes (or closes, then pays: see
    // setRewardAfterClose). False when no rewarded ad is on screen.
    bool earnReward();
    // The ad on screen closes without reward. False when none is on screen.
    bool closeShown();

    size_t pendingEvents() const;

  private:
    friend class detail::SimulatedAd;
    void enqueue(detail::PendingAdEvent event);
    void record(TraceEvent::Kind kind, const std::string& unit, AdFormat format);
    void forget();
    bool close();
    void note(int control);
    ReplayRecorder* replay_ = nullptr;

    bool fill_ = true;
    bool showFails_ = false;
    bool rewardAfterClose_ = false;
    int latency_ = 1;
    int nativeImages_ = 1;
    Reward reward_{"reward", 1};
    Recorder* recorder_ = nullptr;
    uint64_t pumps_ = 0;
    bool pumping_ = false;
    std::vector<detail::PendingAdEvent> queue_;
    std::vector<detail::PendingAdEvent> dispatching_;
    std::vector<std::weak_ptr<detail::SimulatedAd>> ads_;  // to cut them loose when we go
    std::weak_ptr<detail::SimulatedAd> shown_;
};

}  // namespace platform
