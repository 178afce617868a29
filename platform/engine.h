#pragma once
// The engine: owns the scene and every subsystem, and runs one frame per call.
//
// Frame order (Engine::frame):
//   1. first frame only: every creation step of the scene, then every first-frame step
//   2. pending first-frame steps of objects made or activated since
//   3. advertising events (always between frames, on this thread)
//   4. physics at a fixed rate: per-physics-step hooks, the world step, then contact and
//      trigger calls (never from inside Box2D)
//   5. UI input: button taps, drag start / drag end of screen controls
//   6. per-frame hooks
//   7. timed routines
//   8. animations (scaled or unscaled time), particles, audio bookkeeping
//   9. end-of-frame destruction; input edges cleared
// The backend calls frame() once per displayed frame: no blocking wait, no thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/services.h"

namespace platform {

class PhysicsWorld;
class AnimationSystem;
class ParticleSystems;
class UISystem;
class WorldDrawables;
class AudioSystem;
class AudioDevice;
class AdNetwork;
class Camera;
class Assets;

// What a backend plugs into the engine. Null members get a quiet default.
struct EngineServices {
    SettingsStore* settings = nullptr;
    AppHost* app = nullptr;
    AudioDevice* audio = nullptr;
    AdNetwork* ads = nullptr;
    Vibrator* vibrator = nullptr;
    Recorder* recorder = nullptr;
    std::string applicationIdentifier;
};

class Engine {
  public:
    explicit Engine(EngineServices services = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs one frame of `realDt` seconds of real time.
    void frame(float realDt);
    // Runs one frame of `ticks` 1/720000 s (platform/replay.h): how every front end steps, so
    // a replay's recorder sees each frame.
    void frameTicks(uint32_t ticks);
    // A replay's recorder sees the frames, the input and the screen from now on (null: none).
    void setReplayRecorder(ReplayRecorder* recorder) {
        replay_ = recorder;
        input_.setReplayRecorder(recorder);
    }
    ReplayRecorder* replayRecorder() const { return replay_; }
    // Runs `then` once, when the next frame has ended (after its last step).
    void afterNextFrame(std::function<void()> then) { afterFrame_.push_back(std::move(then)); }

    Scene& scene() { return *scene_; }
    Time& time() { return time_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    Log& log() { return log_; }
    RoutineScheduler& routines() { return routines_; }
    PhysicsWorld& physics() { return *physics_; }
    AnimationSystem& animation() { return *animation_; }
    ParticleSystems& particles() { return *particles_; }
    WorldDrawables& worldDrawables() { return *worldDrawables_; }
    UISystem& ui() { return *ui_; }
    AudioSystem& audio() { return *audio_; }
    Assets& assets() { return *assets_; }

    SettingsStore& settings() { return *services_.settings; }
    AdNetwork& ads() { return *services_.ads; }
    Vibrator& vibrator() { return *services_.vibrator; }
    AppHost& app() { return *services_.app; }
    AudioDevice& audioDevice() { return *services_.audio; }
    const std::string& applicationIdentifier() const { return services_.applicationIdentifier; }
    void setApplicationIdentifier(std::string id) {
        services_.applicationIdentifier = std::move(id);
    }

    // Vibrates the device, once the player has touched the screen: before that a browser refuses
    // it with a console error, and no game buzzes a phone nobody holds. Returns whether it did.
    bool vibrate(std::span<const int64_t> pattern, int repeat);

    // Outward effects for the recorder (no-op without one).
    void record(TraceEvent event);
    bool recording() const { return services_.recorder != nullptr; }

    // Application services.
    void quit();  // returns normally; the backend ends its loop after this frame
    bool quitRequested() const { return quitRequested_; }
    // Opens http and https addresses only; anything else is refused with a warning.
    bool openUrl(std::string_view url);
    // A line (and an address, may be empty) to share through the device; recorded.
    ShareOutcome share(std::string_view text, std::string_view url);
    std::optional<ShareOutcome> shareAnswer();  // after a Pending share
    // Inside a frame, what the host said at its start (a frame sees one answer); between
    // frames, what it says now. A replay's recorder sees each change.
    Reachability reachability() const;

    // Screen in pixels; the main camera's aspect follows it.
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 pixels);
    Camera* mainCamera() const { return mainCamera_; }
    void setMainCamera(Camera* camera) { mainCamera_ = camera; }

    // Longest stretch of game time simulated in one frame, so a stall does not spiral.
    static constexpr float kMaxFrameTime = 0.1f;

  private:
    void installDefaults();

    EngineServices services_;
    Time time_;
    Input input_;
    Random random_;
    Log log_;
    RoutineScheduler routines_;
    // Defaults for services the backend left out (declared before the scene: they outlive it).
    std::unique_ptr<SettingsStore> ownSettings_;
    std::unique_ptr<AppHost> ownApp_;
    std::unique_ptr<AudioDevice> ownAudio_;
    std::unique_ptr<AdNetwork> ownAds_;
    std::unique_ptr<Vibrator> ownVibrator_;
    std::unique_ptr<Assets> assets_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<AnimationSystem> animation_;
    std::unique_ptr<ParticleSystems> particles_;
    std::unique_ptr<WorldDrawables> worldDrawables_;
    std::unique_ptr<UISystem> ui_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<Scene> scene_;  // after the subsystems: destroyed first, while they exist
    void frameAt(float realDt);
    Reachability noteReachability() const;
    ReplayRecorder* replay_ = nullptr;
    mutable Reachability reachability_ = Reachability::ViaLocalAreaNetwork;
    bool inFrame_ = false;
    float accumulator_ = 0;
    bool quitRequested_ = false;
    Vec2 screenSize_{1080, 1920};
    Camera* mainCamera_ = nullptr;
    std::vector<std::function<void()>> afterFrame_;
};

}  // namespace platform
