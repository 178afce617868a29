#pragma once
// The engine's small services: time, input, the shared random generator, the log, the
// settings store, application services, vibration and the recorder of outward effects.
// Each one that touches the outside world is an interface, so a backend (headless, desktop,
// web) provides its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace platform {

// ---- time ----
class Time {
  public:
    // Game-time length of the current frame, or of the physics step while one runs; 0 while the
    // time scale is 0.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double time() const { return time_; }  // game clock
    double unscaledTime() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

  private:
    friend class Engine;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    float timeScale_ = 1;
    float fixedDeltaTime_ = 1.0f / 120.0f;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

class ReplayRecorder;

// ---- input ----
// The backend feeds pointer and key events; the engine reads them once per frame. A replay's
// recorder, when one is attached, sees each as it comes.
class Input {
  public:
    // Pointer position in screen pixels, (0, 0) the lower-left corner.
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return held_; }
    bool pointerWentDown() const { return wentDown_; }
    bool pointerWentUp() const { return wentUp_; }
    bool backKeyDown() const { return backDown_; }
    // The player has touched the screen at least once (a press and its release, as browsers
    // count a gesture); until then the device refuses to vibrate.
    bool touchedYet() const { return touched_; }

    // Backend side.
    void pointerMove(Vec2 screen) {
        if (replay_) note(1, screen);
        pointer_ = screen;
    }
    void pointerPress(Vec2 screen) {
        if (replay_) note(0, screen);
        pointer_ = screen;
        if (!held_) wentDown_ = true;
        held_ = true;
    }
    void pointerRelease(Vec2 screen) {
        if (replay_) note(2, screen);
        pointer_ = screen;
        if (held_) wentUp_ = touched_ = true;
        held_ = false;
    }
    // A tap delivered without the pointer (a button tapped by a tool) is a touch too.
    void noteTouch() { touched_ = true; }
    void pressBackKey() {
        if (replay_) note(3, {});
        backDown_ = true;
    }
    void endFrame() { wentDown_ = wentUp_ = backDown_ = false; }
    void setReplayRecorder(ReplayRecorder* recorder) { replay_ = recorder; }

  private:
    void note(int kind, Vec2 at);
    ReplayRecorder* replay_ = nullptr;
    Vec2 pointer_;
    bool held_ = false, wentDown_ = false, wentUp_ = false, backDown_ = false, touched_ = false;
};

// ---- random ----
// The source of raw 32-bit numbers; tests plug in a controllable one.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual uint32_t next() = 0;
};

class Random {
  public:
    Random();  // seeded from entropy
    explicit Random(uint64_t seed);
    void seed(uint64_t seed);
    void setSource(RandomSource* source) { external_ = source; }  // nullptr: the built-in one
    // Integer in [a, b): b is never returned; a when b <= a.
    int32_t range(int32_t a, int32_t b);
    // Float in [a, b], both ends reachable.
    float range(float a, float b);
    float value() { return range(0.0f, 1.0f); }
    uint32_t nextRaw();
    // A summary of the generator's state, for a replay's checks.
    uint64_t fingerprint() const { return state_[0] ^ (state_[1] * 0x9E3779B97F4A7C15ull); }

  private:
    uint64_t state_[2];
    RandomSource* external_ = nullptr;
};

// ---- log ----
enum class LogLevel { Info, Warning, Error };
class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    void info(std::string_view m) { write(LogLevel::Info, m); }
    void warning(std::string_view m) { write(LogLevel::Warning, m); }
    void error(std::string_view m) { write(LogLevel::Error, m); }
    void write(LogLevel level, std::string_view message);
    // Replaces where lines go (default: standard error).
    void setSink(Sink sink) { sink_ = std::move(sink); }
    static const char* levelName(LogLevel level);

  private:
    Sink sink_;
};

// ---- settings ----
// How a save settles a key this game changed when another game (a second window, another tab)
// stored the same key meanwhile. Only the keys a game changed are ever written by it; every
// other key stays as the other game left it.
struct SettingsMerge {
    enum class Kind {
        Newer,    // the value saved last stands (a switch)
        Highest,  // the higher value stands: a best score is never lowered
    };
    Kind kind = Kind::Newer;
    // A key whose higher value decides first: a daily best belongs to its day, so the later
    // day's value stands whatever the kind. Empty: none.
    std::string scope;
    // A stored value above this is not to be believed (a day after today, left by a clock that
    // ran ahead): the game's own value stands against it, in this key and as its scope.
    int32_t ceiling = INT32_MAX;
    // A key whose value belongs to another's (a best run to its best score): it stands or falls
    // with that key's merge, and a change of that key without it drops it (the run that set
    // the old best is not the new best's). Empty: none.
    std::string follows = {};
};

// A key-value store of 32-bit integers and texts (a kept run). A key holds one or the other.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual int32_t getInt(std::string_view key, int32_t fallback = 0) const = 0;
    virtual void setInt(std::string_view key, int32_t value) = 0;
    // False (and `out` untouched) when the key holds no text. A store without texts has none.
    virtual bool getString(std::string_view /*key*/, std::string& /*out*/) const { return false; }
    virtual void setString(std::string_view /*key*/, std::string_view /*value*/) {}
    virtual void save() = 0;  // to permanent storage
    // The game says how its keys merge; a key without a rule is Newer.
    virtual void setMerge(std::string_view /*key*/, SettingsMerge /*rule*/) {}
};

// ---- application services ----
enum class Reachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };
// What became of a shared line: the device's share sheet took it, or it went to the clipboard;
// the player closed the sheet (Cancelled); or the device answers later (Pending, then
// AppHost::shareAnswer).
enum class ShareOutcome { Failed, Shared, Copied, Cancelled, Pending };

class AppHost {
  public:
    virtual ~AppHost() = default;
    // Opens an address outside the game (browser). Returns false when it was refused.
    virtual bool openUrl(std::string_view url) = 0;
    virtual Reachability reachability() const = 0;
    // Hands a line of text and an address to the device's sharing (a share sheet, else the
    // clipboard). A device without either says Failed.
    virtual ShareOutcome share(std::string_view /*text*/, std::string_view /*url*/) {
        return ShareOutcome::Failed;
    }
    // After a Pending share: the outcome once the device has answered, asked again until then.
    virtual std::optional<ShareOutcome> shareAnswer() { return ShareOutcome::Failed; }
};

// ---- vibration ----
class Vibrator {
  public:
    virtual ~Vibrator() = default;
    // Durations in milliseconds, alternating pause and vibration, starting with a pause.
    // repeat is the index to repeat from, -1 to play once.
    virtual void vibrate(std::span<const int64_t> pattern, int repeat) = 0;
};

// ---- recorder ----
// Everything the game does to the outside world, in order. The headless runtime keeps them for
// tests and the command line; other backends ignore them.
struct TraceEvent {
    enum class Kind {
        AudioStart,
        AudioStop,
        AudioVolume,
        Trigger,
        Bool,
        Text,
        Vibrate,
        OpenUrl,
        Share,
        Quit,
        AdRequest,
        AdShow,
        SettingsSet,
        SettingsSave,
    };
    Kind kind;
    std::string name;    // entry, trigger, text, url, key, ad unit, shared line
    std::string detail;  // object path, ad format, pattern, shared address
    double value = 0;    // volume, bool, setting value, repeat index
};

class Recorder {
  public:
    virtual ~Recorder() = default;
    virtual void record(const TraceEvent& event) = 0;
};

}  // namespace platform
