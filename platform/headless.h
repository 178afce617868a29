#pragma once
// The headless runtime: the same engine with no window, sound card or device. Every outward
// effect is kept as a TraceEvent, in order, for tests and the command line.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/replay.h"
#include "platform/settings.h"

namespace platform {

// One line per event: `trace: audio volume "Music" 0.35`. Quotes, backslashes and line breaks
// inside names are escaped so every event stays on one line.
std::string formatTrace(const TraceEvent& event);

// Records {Vibrate, "", "0,32", repeat}.
class RecordingVibrator : public Vibrator {
  public:
    explicit RecordingVibrator(Recorder& recorder) : recorder_(&recorder) {}
    void vibrate(std::span<const int64_t> pattern, int repeat) override;

  private:
    Recorder* recorder_;
};

// Opens nothing (the engine records the address) and reports a switchable reachability.
class HeadlessAppHost : public AppHost {
  public:
    bool openUrl(std::string_view url) override;
    ShareOutcome share(std::string_view text, std::string_view url) override;
    Reachability reachability() const override { return reachability_; }
    void setReachable(bool reachable) {
        reachability_ = reachable ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable;
    }
    void setReachability(Reachability r) { reachability_ = r; }

  private:
    Reachability reachability_ = Reachability::ViaLocalAreaNetwork;
};

class HeadlessRuntime {
  public:
    struct Options {
        std::optional<uint64_t> seed{};
        std::string settingsFile{};  // empty: settings in memory
        Vec2 screen{1080, 1920};
        float frameTime = 1.0f / 60;
        // Values the store holds at the start (a replay's), before the game reads any.
        std::vector<ReplaySetting> settings{};
    };
    struct LogLine {
        LogLevel level;
        std::string text;
    };

    HeadlessRuntime();
    explicit HeadlessRuntime(Options options);
    ~HeadlessRuntime();
    HeadlessRuntime(const HeadlessRuntime&) = delete;
    HeadlessRuntime& operator=(const HeadlessRuntime&) = delete;

    Engine& engine() { return *engine_; }
    const Options& options() const { return options_; }
    SimulatedAdNetwork& ads() { return ads_; }
    NullAudioDevice& audioDevice() { return audio_; }
    HeadlessAppHost& app() { return app_; }
    SettingsStore& settings() { return *settings_; }  // records sets and saves
    // What the game read from the store, as it first read it.
    const SettingsSnapshot& settingsRead() const { return *snapshot_; }

    // Every recorded event, in order.
    const std::vector<TraceEvent>& events() const { return recorder_.events; }
    void clearEvents() { recorder_.events.clear(); }
    // Called for each event as it is recorded.
    void onEvent(std::function<void(const TraceEvent&)> callback) {
        recorder_.live = std::move(callback);
    }

    // Every log line of the engine and the settings store.
    const std::vector<LogLine>& logLines() const { return logLines_; }
    // Called for each log line as it is written, starting with those written before this call
    // (the settings store reads its file while the runtime is made).
    void onLog(std::function<void(LogLevel, std::string_view)> callback);

    void setReachable(bool reachable) { app_.setReachable(reachable); }

    // Driving, in frames of options().frameTime (in ticks when it is a whole number of them,
    // as 1/60 s is, so a replay's recorder sees them).
    void frame();
    void runFrames(int count);
    void runSeconds(double seconds);  // at least `seconds` of frames

    // Pointer scripting in screen pixels ((0, 0) lower-left). Seen by the next frame.
    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp();
    void backKey();  // goes down during the next frame

  private:
    struct TraceRecorder : Recorder {
        std::vector<TraceEvent> events;
        std::function<void(const TraceEvent&)> live;
        bool closed = false;  // engine teardown is not part of the play
        void record(const TraceEvent& event) override;
    };
    void collectLog(LogLevel level, std::string_view text);

    Options options_;
    uint32_t frameTicks_ = 0;
    TraceRecorder recorder_;
    std::vector<LogLine> logLines_;
    std::function<void(LogLevel, std::string_view)> logCallback_;
    Log storeLog_;  // the settings store is made before the engine and its log
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<RecordingSettingsStore> settings_;
    std::unique_ptr<SettingsSnapshot> snapshot_;
    SimulatedAdNetwork ads_;
    HeadlessAppHost app_;
    RecordingVibrator vibrator_{recorder_};
    NullAudioDevice audio_;
    std::unique_ptr<Engine> engine_;  // last: goes first
};

}  // namespace platform
