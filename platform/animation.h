#pragma once
// Animation clips, animator controllers and the Animator component.
//
// Clips and controllers are data (docs/animation-format.md), loaded once into Assets by
// AnimationLibrary. An Animator runs a controller on its object: each layer is a state machine
// driven by triggers and bools; the current state's clip sets properties on the object and its
// descendants and calls the object's methods by name at set times.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/scene.h"

namespace platform {

class Engine;
class Assets;

// ---- data ----

enum class Interpolation : uint8_t { Linear, Step, Smooth };

// Properties the animator applies itself when no component takes them.
enum class AnimatedProperty : uint8_t { Position, Scale, Rotation, Active, Other };

struct AnimationKey {
    float t = 0;
    float v[4] = {0, 0, 0, 0};
};

struct AnimationCurve {
    std::string path;  // below the animator's object; "" is the object itself
    std::string property;
    AnimatedProperty kind = AnimatedProperty::Other;
    Interpolation interpolation = Interpolation::Linear;
    int count = 1;                   // numbers per key, 1 to 4
    std::vector<AnimationKey> keys;  // in time order, at least one
    // Writes `count` values at clip time t; holds the end keys outside their range.
    void evaluate(float t, float* out) const;
};

struct AnimationEvent {
    float t = 0;
    std::string method;
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds
    bool loop = false;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;  // in time order
};

enum class AnimatorUpdateMode : uint8_t {
    Normal,    // game time: stands still while the time scale is 0
    Unscaled,  // real time
};

struct AnimatorParameter {
    enum class Type : uint8_t { Trigger, Bool };
    std::string name;
    Type type = Type::Trigger;
    bool defaultValue = false;
};

struct AnimatorCondition {
    int parameter = 0;  // index into AnimatorController::parameters
    bool value = true;  // required bool value; triggers must be set
};

struct AnimatorTransition {
    int to = 0;  // state index in the layer
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;  // normalized time of the source state
    bool hasTrigger = false;
};

struct AnimatorState {
    std::string name;
    const AnimationClip* clip = nullptr;  // none: the state only waits
    float speed = 1;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyState;  // checked before the current state's own
    int maxCurves = 0;                         // most curves of any state's clip
    int findState(std::string_view name) const;
};

struct AnimatorController {
    std::string name;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    int findParameter(std::string_view name) const;
    int findLayer(std::string_view name) const;
};

// ---- loading ----

struct AnimationLoadResult {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;  // unknown keys and the like; the data still loads
    bool ok() const { return errors.empty(); }
};

// Parses {"clips": {...}, "controllers": {...}} into Assets. Messages name the place, starting
// with `where` ("animations.clips.press.curves[1].keys[0].v: expected 1 to 4 numbers"). With
// any error nothing is stored. Controllers may use clips of the same document or ones already in
// the store. Replacing a stored clip or controller frees the old one, so load each name once.
class AnimationLibrary {
  public:
    static AnimationLoadResult load(const nlohmann::json& document, Assets& assets,
                                    std::string_view where = "animations");
    static AnimationLoadResult loadText(std::string_view text, Assets& assets,
                                        std::string_view where = "animations");
    static AnimationLoadResult loadFile(const std::string& path, Assets& assets,
                                        std::string_view where = "animations");
};

// ---- the component ----

class AnimationSystem;

class Animator : public Component {
  public:
    Animator() = default;
    explicit Animator(const AnimatorController* c) : controller(c) {}
    // Copies the settings; a copy starts from the controller's defaults.
    Animator(const Animator& other);
    ~Animator() override;

    // Changing it restarts every layer at its default state with default parameters; so does
    // re-enabling the object after it was disabled.
    const AnimatorController* controller = nullptr;
    float speed = 1;  // multiplies every state's speed

    AnimatorUpdateMode updateMode() const;
    void setUpdateMode(AnimatorUpdateMode mode) { updateModeOverride_ = mode; }

    // Parameters. Unknown names log a warning once; every call is recorded.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    bool isTriggerSet(std::string_view name) const;

    int layerCount() const { return controller ? static_cast<int>(controller->layers.size()) : 0; }
    // "" without a controller or for a bad layer.
    std::string_view currentState(int layer = 0) const;
    // Clip time over clip length, counting loops (a state without a clip counts seconds).
    float normalizedTime(int layer = 0) const;
    // Enters a state now (restarting it if current) and applies its clip at once.
    bool play(std::string_view state, int layer = 0);
    // Every layer back at its default state and every parameter at its default, as when the
    // object first came on: a clip under way stops and its events no longer fire.
    void rewind() { bindPending_ = true; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class AnimationSystem;

    struct Target {
        GameObject* object = nullptr;
        bool unclaimedWarned = false;
    };
    struct Layer {
        int state = 0;
        float time = 0;  // clip time; wraps for a looping clip
        uint32_t loops = 0;
        bool entered = true;  // events at t = 0 still to fire
        uint32_t entry = 0;   // bumps on every state entry
        // Targets of the current clip's curves, valid for (targetEntry, targetEpoch).
        std::vector<Target> targets;
        uint32_t targetEntry = ~0u;
        uint64_t targetEpoch = 0;
    };

    // What the caller does after code that may call out (events, setActive, components).
    enum class Flow : uint8_t { Go, NextLayer, Stop };

    void ensureBound();
    void bind();
    void advance(float clockDt);  // called by the system
    Flow stepLayer(size_t layer, float dt, uint32_t bindSerial);
    Flow advanceTime(size_t layer, float dt, uint32_t bindSerial);
    Flow fireEvents(size_t layer, float from, float to, uint32_t bindSerial);
    Flow applyLayer(size_t layer, uint32_t bindSerial);
    void enter(size_t layer, int state);
    void resolveTargets(size_t layer);
    bool conditionsHold(const AnimatorTransition& t, const Layer& layer,
                        const AnimatorState& state) const;
    int parameterIndex(std::string_view name, AnimatorParameter::Type type,
                       const char* action) const;
    static float normalized(const Layer& layer, const AnimatorState& state);
    bool alive(uint32_t bindSerial) const { return bindSerial_ == bindSerial && registered_; }

    std::optional<AnimatorUpdateMode> updateModeOverride_;

    // Runtime, never copied.
    const AnimatorController* bound_ = nullptr;
    bool bindPending_ = true;
    uint32_t bindSerial_ = 0;
    std::vector<uint8_t> values_;  // per parameter: trigger set / bool value
    std::vector<Layer> layers_;
    AnimationSystem* system_ = nullptr;
    size_t systemIndex_ = 0;
    bool registered_ = false;
    bool everEnabled_ = false;
};

// Advances every enabled Animator of an active object, once per frame.
class AnimationSystem {
  public:
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // Advances every animator: scaled ones by dt, unscaled ones by unscaledDt.
    void update(float dt, float unscaledDt);

    size_t animatorCount() const { return animators_.size() - holes_; }

  private:
    friend class Animator;
    void add(Animator& a);
    void remove(Animator& a);

    // Warnings shown once: returns true the first time for a key.
    enum class WarnKind : uint8_t { MissingTarget, Unclaimed, NoReceiver };
    bool firstWarning(const void* owner, int index, WarnKind kind);
    bool firstParameterWarning(const AnimatorController* c, std::string_view name);

    Engine* engine_;
    void compact();

    std::vector<Animator*> animators_;  // removal leaves a hole until the next update
    size_t holes_ = 0;
    struct WarnKey {
        const void* owner;
        int index;
        WarnKind kind;
    };
    std::vector<WarnKey> warned_;
    std::vector<std::pair<const AnimatorController*, std::string>> warnedParameters_;
};

}  // namespace platform
