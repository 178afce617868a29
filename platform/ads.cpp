/*
 * Simulates an ad network in memory. Calls on the ad objects change a small state machine and
 * queue events on the network, and a later pumpEvents delivers those that are due to the ad, which
 * raises them to the game's handlers. Ads point back to the network with a raw pointer and the
 * network keeps weak references to them, so neither side owns the other. The network also
 * remembers the full-screen ad on screen, which blocks other shows until it is closed or dropped.
 */
#include "platform/ads.h"

#include <utility>

#include "platform/replay.h"

namespace platform {

const char* adFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::Native:
            return "native";
    }
    // Reached only by a value outside the enum, which is then named as an interstitial.
    return "interstitial";
}

namespace detail {

enum class AdEventKind : uint8_t { LoadResult, Closed, FailedToShow, EarnedReward };

// One queued event. The kind decides which of the later fields mean anything; post fills target
// and enqueue fills due.
struct PendingAdEvent {
    uint64_t due = 0;
    std::weak_ptr<SimulatedAd> target{};
    AdEventKind kind = AdEventKind::LoadResult;
    bool ok = false;        // LoadResult: filled
    uint32_t serial = 0;    // LoadResult: the load it answers
    int images = 0;         // LoadResult of a native load
    std::string message{};  // failures
    Reward reward{};
};

// What the three simulated ad objects share: the link to the network and the event delivery.
class SimulatedAd : public std::enable_shared_from_this<SimulatedAd> {
  public:
    SimulatedAd(SimulatedAdNetwork& network, AdFormat format, std::string unit)
        : network_(&network), format_(format), unit_(std::move(unit)) {}
    virtual ~SimulatedAd() = default;
    virtual void deliver(const PendingAdEvent& event) = 0;

    AdFormat format() const { return format_; }
    const std::string& unit() const { return unit_; }
    void detach() { network_ = nullptr; }

  protected:
    // A full-screen ad goes Idle, Loading, Loaded, Showing and back to Idle on close. Native
    // loaders stay Idle.
    enum class State : uint8_t { Idle, Loading, Loaded, Showing };

    // Does not test network_, so callers must do it first. weak_from_this needs an ad owned by a
    // shared_ptr, which makeAd provides.
    void post(PendingAdEvent event) {
        event.target = weak_from_this();
        network_->enqueue(std::move(event));
    }
    void recordRequest() { network_->record(TraceEvent::Kind::AdRequest, unit_, format_); }

    // Interstitial and rewarded ads.
    void loadFullScreen() {
        if (!network_) return;
        recordRequest();
        if (state_ == State::Showing) {
            // Serial 0: a refusal that does not touch the ad on screen.
            post({.kind = AdEventKind::LoadResult,
                  .ok = false,
                  .serial = 0,
                  .message = "the ad is on screen"});
            return;
        }
        // Loading again while Loaded drops the loaded ad: isLoaded is false until the new answer
        // arrives.
        state_ = State::Loading;
        // The fill switch is read now, so changing it later does not alter this answer. The serial
        // is incremented first, so real loads start at 1 and 0 stays free for refusals.
        post({.kind = AdEventKind::LoadResult,
              .ok = network_->fill_,
              .serial = ++serial_,
              .message = "no fill"});
    }
    // A successful show queues no event; the ad simply holds the screen until the network closes
    // it. Failures are reported through a later pump.
    void showFullScreen() {
        if (!network_) return;
        network_->record(TraceEvent::Kind::AdShow, unit_, format_);
        if (state_ == State::Showing) return;  // already on screen
        auto fail = [&](const char* why) {
            post({.kind = AdEventKind::FailedToShow, .message = why});
        };
        // The state is left alone, so a load still in progress can finish normally.
        if (state_ != State::Loaded) return fail("the ad is not loaded");
        if (network_->showFails_) {
            state_ = State::Idle;  // a failed show uses the ad up
            return fail("the ad could not be shown");
        }
        // The ad stays Loaded here and can be shown once the screen is free. shown_ is weak, so
        // dropping the ad on screen also frees it.
        if (!network_->shown_.expired()) return fail("another ad is on screen");
        state_ = State::Showing;
        network_->shown_ = weak_from_this();
    }
    // The answer to the newest load, or nothing for one that was superseded.
    std::optional<bool> loadAnswer(const PendingAdEvent& e) {
        if (e.serial == 0) return false;
        // Two quick loads get serials 1 and 2. Answer 1 no longer matches serial_ and yields
        // nothing; answer 2 settles the state, so the game hears one result.
        if (e.serial != serial_ || state_ != State::Loading) return std::nullopt;
        state_ = e.ok ? State::Loaded : State::Idle;
        return e.ok;
    }
    // Keeps no state and the loader ignores the serial, so overlapping native loads are each
    // answered.
    void loadNative() {
        if (!network_) return;
        recordRequest();
        post({.kind = AdEventKind::LoadResult,
              .ok = network_->fill_,
              .serial = 1,
              .images = network_->nativeImages_,
              .message = "no fill"});
    }

    friend class platform::SimulatedAdNetwork;
    SimulatedAdNetwork* network_;
    AdFormat format_;
    std::string unit_;
    State state_ = State::Idle;
    uint32_t serial_ = 0;
};

namespace {

// Interstitial and rewarded ads behave the same on the simulated network; only the rewarded
// one pays.
template <class Base, AdFormat Format>
class SimulatedFullScreen final : public Base, public SimulatedAd {
  public:
    SimulatedFullScreen(SimulatedAdNetwork& n, std::string unit)
        : SimulatedAd(n, Format, std::move(unit)) {}
    void load(const AdRequest&) override { loadFullScreen(); }
    bool isLoaded() const override { return state_ == State::Loaded; }
    void show() override { showFullScreen(); }
    const std::string& unitId() const override { return unit_; }

    void deliver(const PendingAdEvent& e) override {
        // Handlers take the public interface type. Base is a template parameter, so its event
        // members also have to be named through an object like this one.
        Base& self = *this;
        switch (e.kind) {
            case AdEventKind::LoadResult:
                if (auto ok = loadAnswer(e)) {
                    if (*ok)
                        self.onAdLoaded.raise(self);
                    else
                        self.onAdFailedToLoad.raise(self, AdError{e.message});
                }
                break;
            case AdEventKind::Closed:
                self.onAdClosed.raise(self);
                break;
            case AdEventKind::FailedToShow:
                self.onAdFailedToShow.raise(self, AdError{e.message});
                break;
            case AdEventKind::EarnedReward:
                // Must be decided at compile time: InterstitialAd has no onUserEarnedReward
                // member.
                if constexpr (Format == AdFormat::Rewarded)
                    self.onUserEarnedReward.raise(self, e.reward);
                break;  // interstitials pay nothing
        }
    }
};
using SimulatedInterstitial = SimulatedFullScreen<InterstitialAd, AdFormat::Interstitial>;
using SimulatedRewarded = SimulatedFullScreen<RewardedAd, AdFormat::Rewarded>;

class SimulatedLoader final : public AdLoader, public SimulatedAd {
  public:
    SimulatedLoader(SimulatedAdNetwork& n, std::string unit)
        : SimulatedAd(n, AdFormat::Native, std::move(unit)) {}
    void load(const AdRequest&) override { loadNative(); }
    const std::string& unitId() const override { return unit_; }

    void deliver(const PendingAdEvent& e) override {
        if (e.kind != AdEventKind::LoadResult) return;
        // A new native ad is built for this answer, with the image count that was set when load
        // was called.
        if (e.ok)
            onNativeAdLoaded.raise(*this, std::make_shared<SimulatedNativeAd>(e.images));
        else
            onAdFailedToLoad.raise(*this, AdError{e.message});
    }
};

}  // namespace
}  // namespace detail

// ---- SimulatedNativeAd ----

namespace {

Texture solidTexture(const char* name, int w, int h, Color c) {
    Texture t;
    t.name = name;
    t.id = Texture::nextId();
    t.width = w;
    t.height = h;
    // Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    auto byte = [](float v) { return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f); };
    // Premultiplied.
    const uint8_t px[4] = {byte(c.r * c.a), byte(c.g * c.a), byte(c.b * c.a), byte(c.a)};
    t.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < t.rgba.size(); i += 4)
        for (size_t k = 0; k < 4; ++k) t.rgba[i + k] = px[k];
    return t;
}

}  // namespace

SimulatedNativeAd::SimulatedNativeAd(int imageCount)
    : icon_(solidTexture("Test ad icon", 16, 16, {0.2f, 0.5f, 0.9f, 1})),
      adChoices_(solidTexture("Test ad choices", 16, 16, {0.6f, 0.6f, 0.6f, 1})) {
    // Colours repeat after four, so the fifth image is red like the first. A zero or negative
    // count gives no images.
    static constexpr Color palette[] = {
        {0.9f, 0.3f, 0.3f, 1}, {0.3f, 0.8f, 0.4f, 1}, {0.9f, 0.8f, 0.2f, 1}, {0.6f, 0.3f, 0.8f, 1}};
    images_.reserve(static_cast<size_t>(imageCount > 0 ? imageCount : 0));
    for (int i = 0; i < imageCount; ++i)
        images_.push_back(solidTexture("Test ad image", 32, 18, palette[i % 4]));
}

// The pointers refer to textures inside this ad and are valid only while it lives.
std::vector<const Texture*> SimulatedNativeAd::imageTextures() const {
    std::vector<const Texture*> out;
    out.reserve(images_.size());
    for (const Texture& t : images_) out.push_back(&t);
    return out;
}

// Null clears the earlier registration and returns false; the other single-object registrations
// work the same way.
bool SimulatedNativeAd::registerIconImageGameObject(GameObject* o) {
    iconObject_ = o;
    return o != nullptr;
}
bool SimulatedNativeAd::registerAdChoicesLogoGameObject(GameObject* o) {
    adChoicesObject_ = o;
    return o != nullptr;
}
bool SimulatedNativeAd::registerHeadlineTextGameObject(GameObject* o) {
    headlineObject_ = o;
    return o != nullptr;
}
bool SimulatedNativeAd::registerAdvertiserTextGameObject(GameObject* o) {
    advertiserObject_ = o;
    return o != nullptr;
}
bool SimulatedNativeAd::registerCallToActionGameObject(GameObject* o) {
    callToActionObject_ = o;
    return o != nullptr;
}
// One null rejects the whole list and keeps the previous one. An empty list is accepted and clears
// it.
bool SimulatedNativeAd::registerImageGameObjects(std::vector<GameObject*> objects) {
    for (GameObject* o : objects)
        if (!o) return false;
    imageObjects_ = std::move(objects);
    return true;
}

// ---- SimulatedAdNetwork ----

SimulatedAdNetwork::SimulatedAdNetwork() {
    queue_.reserve(16);
    dispatching_.reserve(16);
}

SimulatedAdNetwork::~SimulatedAdNetwork() { forget(); }

void SimulatedAdNetwork::forget() {
    // Ads the game still holds must not reach back into a network that is gone.
    for (auto& weak : ads_)
        if (auto ad = weak.lock()) ad->detach();
    ads_.clear();
}

size_t SimulatedAdNetwork::pendingEvents() const { return queue_.size(); }

namespace {
template <class Ad>
std::shared_ptr<Ad> makeAd(SimulatedAdNetwork& network, std::string unit,
                           std::vector<std::weak_ptr<detail::SimulatedAd>>& ads) {
    // Prunes ads the game has dropped, so the list does not grow with each ad ever created.
    std::erase_if(ads, [](const auto& w) { return w.expired(); });
    auto ad = std::make_shared<Ad>(network, std::move(unit));
    ads.push_back(ad);
    return ad;
}
}  // namespace

std::shared_ptr<InterstitialAd> SimulatedAdNetwork::createInterstitial(std::string unitId) {
    return makeAd<detail::SimulatedInterstitial>(*this, std::move(unitId), ads_);
}

std::shared_ptr<RewardedAd> SimulatedAdNetwork::createRewarded(std::string unitId) {
    return makeAd<detail::SimulatedRewarded>(*this, std::move(unitId), ads_);
}

std::shared_ptr<AdLoader> SimulatedAdNetwork::createNativeLoader(std::string unitId) {
    return makeAd<detail::SimulatedLoader>(*this, std::move(unitId), ads_);
}

void SimulatedAdNetwork::enqueue(detail::PendingAdEvent event) {
    // Latency is at least 1, so an event queued by a handler during pump 6 is due at pump 7 at the
    // earliest, never in the pump that is running.
    event.due = pumps_ + static_cast<uint64_t>(latency_);
    queue_.push_back(std::move(event));
}

void SimulatedAdNetwork::record(TraceEvent::Kind kind, const std::string& unit, AdFormat format) {
    if (recorder_) recorder_->record({kind, unit, adFormatName(format), 0});
}

void SimulatedAdNetwork::pumpEvents() {
    if (pumping_) return;  // a handler pumping again would reorder events
    // Counted even when the queue is empty, since due times are measured in pumps.
    ++pumps_;
    if (queue_.empty()) return;
    pumping_ = true;
    // Resets the flag and the list on every way out, including an exception from a handler;
    // otherwise later pumps would return at once.
    struct Done {
        SimulatedAdNetwork* n;
        ~Done() {
            n->dispatching_.clear();
            n->pumping_ = false;
        }
    } done{this};

    // Take the due events out first: handlers may queue new ones (due on a later pump).
    size_t kept = 0;
    // Splits the queue in place, keeping order on both sides. At pump 6 with due times 6, 7, 6,
    // the first and third move out, the second moves to slot 0 and the erase drops the tail. The
    // address test avoids moving an element onto itself.
    for (auto& e : queue_) {
        if (e.due <= pumps_)
            dispatching_.push_back(std::move(e));
        else if (&queue_[kept] != &e)
            queue_[kept++] = std::move(e);
        else
            ++kept;
    }
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(kept), queue_.end());

    // Handlers add to queue_ and a nested pump returns early, so this list cannot change during
    // the loop. Events for dropped ads are skipped.
    for (const auto& e : dispatching_) {
        // Held while its handlers run, so a handler may drop the game's last reference.
        if (auto target = e.target.lock()) target->deliver(e);
    }
}

std::optional<SimulatedAdNetwork::ShownAd> SimulatedAdNetwork::shownAd() const {
    auto ad = shown_.lock();
    if (!ad) return std::nullopt;
    return ShownAd{ad->format(), ad->unit()};
}

std::optional<AdFormat> SimulatedAdNetwork::shownFormat() const {
    auto ad = shown_.lock();
    if (!ad) return std::nullopt;
    return ad->format();
}

// The order of posting sets the order of delivery: both events get the same due time and the queue
// is first in, first out. The local shared_ptr keeps the ad usable after close has reset shown_.
bool SimulatedAdNetwork::earnReward() {
    auto ad = shown_.lock();
    if (!ad || ad->format() != AdFormat::Rewarded) return false;
    // Recorded once as a reward; the code below calls close rather than closeShown, so no separate
    // close is recorded.
    if (replay_) replay_->ad(AdControl::Reward);
    if (rewardAfterClose_) {
        close();
        ad->post({.kind = detail::AdEventKind::EarnedReward, .reward = reward_});
        return true;
    }
    ad->post({.kind = detail::AdEventKind::EarnedReward, .reward = reward_});
    return close();
}

// Requires replay_ to be set; the switch setters test it before calling.
void SimulatedAdNetwork::note(int control) { replay_->ad(static_cast<AdControl>(control)); }

bool SimulatedAdNetwork::closeShown() {
    if (replay_ && !shown_.expired()) replay_->ad(AdControl::Close);
    return close();
}

// Frees the screen at once, while the closed event waits for a later pump, so another ad can be
// shown before the handlers hear of the close. The closed ad must be loaded again before its next
// show.
bool SimulatedAdNetwork::close() {
    auto ad = shown_.lock();
    if (!ad) return false;
    shown_.reset();
    ad->state_ = detail::SimulatedAd::State::Idle;
    ad->post({.kind = detail::AdEventKind::Closed});
    return true;
}

}  // namespace platform
