/*
 * Builds the engine's subsystems around the services a backend supplies, then advances them one
 * frame per call. frame() and frameTicks() both end in frameAt(), which sets the clock, runs the
 * scene's hooks, physics, UI, routines and animation in a fixed order, and finally the queued
 * after-frame calls. Subsystems reach one another through the Engine reference they are built
 * with. Requests that leave the game go through services_, and quitting, opening addresses and
 * sharing are also passed to the recorder when there is one.
 */
#include "platform/engine.h"

#include <algorithm>

#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/draw_world.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/replay.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace platform {

namespace {
class QuietAppHost : public AppHost {
  public:
    bool openUrl(std::string_view) override { return false; }
    Reachability reachability() const override { return Reachability::ViaLocalAreaNetwork; }
};
class NoVibrator : public Vibrator {
  public:
    void vibrate(std::span<const int64_t>, int) override {}
};
}  // namespace

// The defaults go in first because accessors such as settings() and ads() dereference services_
// unchecked. The scene comes last, once every subsystem accessor has something to return.
Engine::Engine(EngineServices services) : services_(std::move(services)) {
    installDefaults();
    assets_ = std::make_unique<Assets>();
    physics_ = std::make_unique<PhysicsWorld>(*this);
    animation_ = std::make_unique<AnimationSystem>(*this);
    particles_ = std::make_unique<ParticleSystems>(*this);
    worldDrawables_ = std::make_unique<WorldDrawables>(*this);
    ui_ = std::make_unique<UISystem>(*this);
    audio_ = std::make_unique<AudioSystem>(*this);
    scene_ = std::make_unique<Scene>(*this);
}

// Members die in reverse order of declaration, so afterFrame_, declared after scene_, would
// otherwise be gone before the scene. Resetting here tears the scene down while the whole engine
// is still intact.
Engine::~Engine() { scene_.reset(); }

// services_ holds plain pointers; the own… members own only the defaults made here. A null
// recorder stays null, which record() checks for.
void Engine::installDefaults() {
    if (!services_.settings) {
        ownSettings_ = std::make_unique<MemorySettingsStore>();
        services_.settings = ownSettings_.get();
    }
    if (!services_.app) {
        ownApp_ = std::make_unique<QuietAppHost>();
        services_.app = ownApp_.get();
    }
    if (!services_.audio) {
        ownAudio_ = std::make_unique<NullAudioDevice>();
        services_.audio = ownAudio_.get();
    }
    if (!services_.ads) {
        ownAds_ = std::make_unique<SimulatedAdNetwork>();
        services_.ads = ownAds_.get();
    }
    if (!services_.vibrator) {
        ownVibrator_ = std::make_unique<NoVibrator>();
        services_.vibrator = ownVibrator_.get();
    }
}

void Engine::record(TraceEvent event) {
    if (services_.recorder) services_.recorder->record(event);
}

void Engine::quit() {
    quitRequested_ = true;
    record({TraceEvent::Kind::Quit, {}, {}, 0});
}

bool Engine::vibrate(std::span<const int64_t> pattern, int repeat) {
    if (!input_.touchedYet()) return false;
    services_.vibrator->vibrate(pattern, repeat);
    return true;
}

bool Engine::openUrl(std::string_view url) {
    auto starts = [&](std::string_view p) { return url.substr(0, p.size()) == p; };
    if (!starts("https://") && !starts("http://")) {
        log_.warning("refused to open an address that is not http or https");
        return false;
    }
    record({TraceEvent::Kind::OpenUrl, std::string(url), {}, 0});
    return services_.app->openUrl(url);
}

ShareOutcome Engine::share(std::string_view text, std::string_view url) {
    record({TraceEvent::Kind::Share, std::string(text), std::string(url), 0});
    return services_.app->share(text, url);
}

std::optional<ShareOutcome> Engine::shareAnswer() { return services_.app->shareAnswer(); }

void Engine::setScreenSize(Vec2 pixels) {
    if (replay_ && !(pixels == screenSize_)) replay_->screen(pixels);
    screenSize_ = pixels;
}

Reachability Engine::noteReachability() const {
    const Reachability r = services_.app->reachability();
    if (r != reachability_ && replay_) replay_->network(r);
    reachability_ = r;
    return r;
}

Reachability Engine::reachability() const { return inFrame_ ? reachability_ : noteReachability(); }

void Engine::frame(float realDt) { frameAt(realDt); }

void Engine::frameTicks(uint32_t ticks) {
    // Capped before recording, so the recorder gets the same tick count that is simulated.
    ticks = std::min(ticks, kMaxFrameTicks);
    noteReachability();  // before the recorder counts this frame: a change comes before it
    if (replay_) replay_->frame(ticks);
    frameAt(ticksToSeconds(ticks));
}

void Engine::frameAt(float realDt) {
    noteReachability();
    inFrame_ = true;
    // A stall of 0.25 s counts as 0.1 s, and a negative step as 0.
    realDt = std::clamp(realDt, 0.0f, kMaxFrameTime);
    time_.unscaledDeltaTime_ = realDt;
    time_.deltaTime_ = realDt * time_.timeScale_;
    time_.unscaledTime_ += realDt;
    time_.time_ += time_.deltaTime_;
    routines_.setClock(time_.time_, time_.frameCount_);

    if (!scene_->started()) scene_->begin();
    scene_->runPendingStarts();
    services_.ads->pumpEvents();
    scene_->runPendingStarts();

    // Physics at a fixed rate on game time.
    accumulator_ += time_.deltaTime_;
    const float fixed = time_.fixedDeltaTime_;
    // Time left over carries to the next frame: with a 0.02 s step, 0.05 s runs two steps and
    // keeps 0.01. The small tolerance stops rounding from delaying a step that is due, and may
    // leave the accumulator just below zero. A step of zero would never drain it, hence the first
    // test.
    while (fixed > 0 && accumulator_ + 1e-6f >= fixed) {
        accumulator_ -= fixed;
        time_.inFixedStep_ = true;
        scene_->callFixedUpdate();
        physics_->step(fixed);
        physics_->dispatchEvents();
        time_.inFixedStep_ = false;
        scene_->runPendingStarts();
    }

    ui_->processInput();
    scene_->runPendingStarts();
    scene_->callUpdate();
    routines_.tick(time_.time_, time_.frameCount_);
    animation_->update(time_.deltaTime_, realDt);
    particles_->update(time_.deltaTime_);
    audio_->update();
    scene_->flushDestroyed();
    input_.endFrame();
    ++time_.frameCount_;
    if (!afterFrame_.empty()) {
        std::vector<std::function<void()>> calls;
        // Swapped out first, so a call that queues another neither disturbs this loop nor runs
        // before the next frame ends.
        calls.swap(afterFrame_);
        for (auto& call : calls) call();
    }
    // Cleared after the queued calls, so they still see this frame's reachability.
    inFrame_ = false;
}

}  // namespace platform
