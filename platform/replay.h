#pragma once
// A run written down as what decides it: what the game read from the world once at its start,
// the length of every frame, and everything from outside (the pointer, the back key, taps by
// tools, the advertising network's outcomes, reachability, the screen) at the frame it entered.
// Played back on the same data it ends where the run ended. docs/replay.md has both forms.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/services.h"

namespace platform {

class Engine;
class SimulatedAdNetwork;
class HeadlessAppHost;

// ---- the clock ----
// Frame times are whole ticks of 1/720000 s: a tick count divides by every common display rate
// and float(ticks) / 720000.f is the correctly rounded period (12000 ticks is exactly 1.0f/60).
constexpr uint32_t kTicksPerSecond = 720000;
constexpr uint32_t kMaxFrameTicks = 72000;  // Engine::kMaxFrameTime
inline float ticksToSeconds(uint32_t ticks) {
    return static_cast<float>(ticks) / static_cast<float>(kTicksPerSecond);
}
// A measured frame time as ticks: the period of a common refresh rate when within a few
// percent of it (so a steady display gives one run of equal frames), else rounded; at most
// kMaxFrameTicks, at least 1 for a positive time (0 for none).
uint32_t measuredFrameTicks(double seconds);
// Ticks of a float frame time when it is exactly a whole number of them, else 0.
uint32_t exactFrameTicks(float seconds);

// ---- the format ----
enum class AdControl : uint8_t {
    FillOff,
    FillOn,
    ShowFailOff,
    ShowFailOn,
    LateRewardOff,
    LateRewardOn,
    Reward,  // the rewarded ad on screen pays (and closes)
    Close,   // the ad on screen closes
};
constexpr uint8_t kAdControls = 8;

struct ReplayEvent {
    enum class Kind : uint8_t { Press, Move, Release, Back, Tap, Ad, Network, Screen };
    uint32_t frame = 0;  // the frame it is applied in (0: the first)
    Kind kind = Kind::Press;
    float x = 0, y = 0;  // pointer pixels; the screen's size
    uint8_t code = 0;    // Tap: index into Replay::names; Ad: AdControl; Network: Reachability
};
constexpr uint8_t kReplayEventKinds = 8;

struct FrameRun {
    uint32_t ticks = 0;
    uint32_t count = 0;
};

struct LevelMark {
    uint32_t frame = 0;  // frames run when the level began
    uint64_t hash = 0;
};

struct ReplaySetting {
    std::string key;
    int32_t value = 0;
};

struct Replay {
    static constexpr uint8_t kVersion = 2;  // 1 is read too
    // Caps, checked before anything is allocated for them.
    static constexpr uint64_t kMaxTicks = uint64_t(3600) * kTicksPerSecond;  // an hour of play
    static constexpr uint32_t kMaxFrames = 3600 * 1000;
    static constexpr uint32_t kMaxEvents = 400000;
    static constexpr uint32_t kMaxRuns = 400000;
    static constexpr uint32_t kMaxLevels = 100000;
    static constexpr uint32_t kMaxNames = 64;
    static constexpr uint32_t kMaxSettings = 64;
    static constexpr uint32_t kMaxWord = 64;  // a name, a key, a language tag
    static constexpr uint32_t kMaxScreenSide = 16384;
    static constexpr size_t kMaxBytes = size_t(4) << 20;

    // What the run was played on and with.
    uint64_t dataHash = 0;
    uint64_t seed = 0;
    int32_t dailyDay = -1;  // the day's run begun at start (days since 1970-01-01); -1: none
    int32_t today = 0;      // the calendar day the clock said at start
    float screenWidth = 1080, screenHeight = 1920;
    uint8_t reachability = static_cast<uint8_t>(Reachability::ViaLocalAreaNetwork);
    bool adFill = true, adShowFails = false, adLateReward = false;
    std::string language;
    uint32_t startScore = 0;
    std::vector<ReplaySetting> settings;  // the stored values the game read, as it read them
    std::vector<std::string> names;       // the handlers of tapped buttons
    std::vector<FrameRun> frames;
    std::vector<ReplayEvent> events;
    // What it ended as.
    uint32_t score = 0, level = 0;
    uint64_t endHash = 0;
    std::vector<LevelMark> levels;

    uint64_t frameCount() const;
    uint64_t ticks() const;
};

std::vector<uint8_t> encodeReplay(const Replay& replay);
// Base64url of the binary form, no padding: safe in an address.
std::string encodeReplayText(const Replay& replay);
// Each returns false with a message saying what is wrong (and `out` left unspecified).
bool decodeReplay(std::span<const uint8_t> bytes, Replay& out, std::string& error);
bool decodeReplayText(std::string_view text, Replay& out, std::string& error);
// Either form, told apart by the binary form's magic.
bool decodeReplayAny(std::span<const uint8_t> bytes, Replay& out, std::string& error);

std::string base64url(std::span<const uint8_t> bytes);
bool fromBase64url(std::string_view text, std::vector<uint8_t>& out);

// 64-bit FNV-1a.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
inline uint64_t fnv1a(std::string_view bytes, uint64_t h = kFnvOffset) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// ---- what the game read from the store ----
// Passes everything to `inner` and keeps each key's value as the game first read it (unless it
// wrote the key first): the settings a replay starts from.
class SettingsSnapshot : public SettingsStore {
  public:
    explicit SettingsSnapshot(SettingsStore& inner) : inner_(&inner) { seen_.reserve(32); }
    bool hasKey(std::string_view key) const override;
    int32_t getInt(std::string_view key, int32_t fallback = 0) const override;
    void setInt(std::string_view key, int32_t value) override;
    // Texts (kept runs) do not decide play: they pass through unseen.
    bool getString(std::string_view key, std::string& out) const override {
        return inner_->getString(key, out);
    }
    void setString(std::string_view key, std::string_view value) override {
        inner_->setString(key, value);
    }
    void save() override { inner_->save(); }
    void setMerge(std::string_view key, SettingsMerge rule) override {
        inner_->setMerge(key, std::move(rule));
    }
    // The keys that were there when first read, in that order.
    std::vector<ReplaySetting> values() const;

  private:
    struct Seen {
        std::string key;
        bool present = false;
        int32_t value = 0;
    };
    void see(std::string_view key) const;
    SettingsStore* inner_;
    mutable std::vector<Seen> seen_;
};

// ---- recording ----
// Fed by the seam (Engine::frameTicks, Input, Engine::setScreenSize, the simulated network's
// controls, taps by tools); keeps everything in buffers reserved up front, so steady play
// allocates nothing but an amortised growth every few minutes of a long run.
class ReplayRecorder {
  public:
    ReplayRecorder();
    // Starts observing: the engine's frames, input and screen, and the network's controls.
    void attach(Engine& engine, SimulatedAdNetwork* ads);
    void detach();

    void frame(uint32_t ticks);
    void network(Reachability reachability);
    void pointer(ReplayEvent::Kind kind, Vec2 at);
    void back();
    void tap(std::string_view handler);
    void ad(AdControl control);
    void screen(Vec2 size);
    void levelStart(uint64_t hash);

    uint64_t frames() const { return frames_; }
    bool full() const { return full_; }  // a cap was reached: what follows is not kept
    // What was recorded, the header's engine-side values filled (screen, reachability, ads);
    // the game's own (seed, data, language, ...) and the result are the caller's. Input that
    // came after the last frame (never applied) is left out.
    Replay finish() const;
    const Replay& recorded() const { return replay_; }

  private:
    void event(ReplayEvent e);
    Engine* engine_ = nullptr;
    SimulatedAdNetwork* ads_ = nullptr;
    Replay replay_;
    uint64_t frames_ = 0, ticks_ = 0;
    bool full_ = false;
};

// A tap on a button by a tool (not through the pointer), seen by the recorder as its handler's
// name: a replay finds the button by it.
class Button;
void tapButton(Engine& engine, Button& button, std::string_view handler);

// ---- playback ----
class ReplayPlayer {
  public:
    explicit ReplayPlayer(const Replay& replay);
    bool finished() const { return frame_ >= total_ || run_ >= replay_->frames.size(); }
    uint64_t frame() const { return frame_; }
    // Sets the world as the header says (before the first frame).
    void setUp(Engine& engine, SimulatedAdNetwork& ads, HeadlessAppHost& host) const;
    // Feeds what entered before the next frame and returns its ticks (0 when finished).
    uint32_t next(Engine& engine, SimulatedAdNetwork& ads, HeadlessAppHost& host);

  private:
    const Replay* replay_;
    uint64_t frame_ = 0, total_ = UINT64_MAX;
    size_t run_ = 0, inRun_ = 0, event_ = 0;
};

}  // namespace platform
