#pragma once
// A run watched again: a second engine and scene built from a replay's header and fed its
// recorded frames, drawn in place of the live game. The live game waits untouched (it is not
// stepped) and is back as it was when the playback is left. Sounds and score popups play as in
// play; the playback's ads are the recording's simulated outcomes, never drawn; nothing is
// stored (its settings are an in-memory copy of the header's). docs/watch.md.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "game/daily/DailyDate.h"
#include "platform/replay.h"
#include "scene/GameScene.h"

namespace platform {
class AudioDevice;
class Engine;
class HeadlessAppHost;
class SettingsStore;
class SimulatedAdNetwork;
}  // namespace platform

namespace ringshot {

// What a playback is built from: the live game's loaded data and how its scene was made.
struct WatchSources {
    const nlohmann::json* data = nullptr;
    const nlohmann::json* animations = nullptr;
    SceneContent content;                    // its languages are replaced by the replay's
    platform::AudioDevice* audio = nullptr;  // the sounds' output (null: silent)
    uint64_t dataHash = 0;                   // gameDataHash of the data
    platform::Engine* live = nullptr;        // the game's: its sounds hush while a playback plays
    // Called with the playback's engine before its scene is built (a front end that keeps
    // sprites, sounds or the font outside the data puts them in its assets); `pixels` as the
    // content's.
    std::function<void(platform::Engine&, bool pixels)> prepare;
};

// The best run the store keeps (under GameManeger::BEST_RUN), decoded; false when it holds
// none that reads.
bool storedBestRun(const platform::SettingsStore& settings, platform::Replay& out);

// A shared run's link (?daily=DATE&run=TEXT) as the receiver checks it before playing it.
enum class SharedRunProblem : uint8_t {
    None,
    Unreadable,    // no date, or a text that does not decode
    OtherData,     // recorded on another version of the game's data
    Future,        // a day after the last the game lets be played
    NotItsResult,  // cut short or altered: it does not play to the result it claims
};
// The key in Words of what the player reads about it.
const char* sharedRunWord(SharedRunProblem problem);
// Decodes and checks the run, playing it through once without a screen; `out` holds it when
// it passes. `today` is the receiver's day. `detail`, when given, says how a run that plays
// otherwise ends.
SharedRunProblem checkSharedRun(std::string_view date, std::string_view text,
                                const WatchSources& sources, daily::Date today,
                                platform::Replay& out, std::string* detail = nullptr);

class Watch {
  public:
    enum class Kind : uint8_t { ThisRun, BestRun, Shared };

    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // False (and `error` says why) when the replay was recorded on other data or its scene
    // cannot be built; the live game is then untouched.
    bool start(platform::Replay replay, Kind kind, const WatchSources& sources, std::string& error);
    bool active() const { return engine_ != nullptr; }
    // Ends the playback (its engine and scene are gone; the live game's are current again).
    void leave();

    // One displayed frame: one recorded frame at 1x, two at 2x (never a longer step), the
    // rest at once after a skip. Nothing while the viewer is asked to leave or at the end.
    void frame();
    bool finished() const;
    int speed() const { return speed_; }
    void setSpeed(int speed);
    void skip();

    // The viewer's touches, in the playback's screen pixels ((0, 0) lower-left): the bar's
    // buttons, and anywhere else the question whether to leave. The back key asks too.
    void press(platform::Vec2 at);
    void release(platform::Vec2 at);
    void back();
    bool asking() const { return asking_; }

    platform::Engine& engine() { return *engine_; }
    GameScene& scene() { return scene_; }
    Kind kind() const { return kind_; }
    const platform::Replay& replay() const { return replay_; }
    // The playback's own score and state hash (never the replay's claims).
    uint32_t score() const;
    uint32_t level() const;
    uint64_t stateHash();
    // The daily run's day the playback plays (begun at its start or by its Daily entry).
    std::optional<daily::Date> day() const;
    // A shared run's day, once its end card's button asked to play it (taken once).
    std::optional<daily::Date> takePlayDay();
    // The viewer left (the front end then calls leave() after the frame).
    bool leaveAsked() const { return leaveAsked_; }

    struct Singletons;  // the game's per-class instances, taking turns with the live scene's

  private:
    void step();
    void showEnd();
    void showAsk(bool show);
    void tap(const std::string& handler);
    std::string buttonAt(platform::Vec2 at) const;

    std::unique_ptr<Singletons> own_;  // the playback scene's
    platform::Replay replay_;
    Kind kind_ = Kind::ThisRun;
    std::unique_ptr<platform::SettingsStore> settings_;
    std::unique_ptr<platform::SimulatedAdNetwork> ads_;
    std::unique_ptr<platform::HeadlessAppHost> host_;
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<platform::ReplayPlayer> player_;
    platform::Engine* live_ = nullptr;
    GameScene scene_;
    int speed_ = 1;
    bool skipping_ = false, asking_ = false, ended_ = false, leaveAsked_ = false;
    bool playDayAsked_ = false;
    std::string pressed_;  // the button under the viewer's press
    bool pressing_ = false;
};

}  // namespace ringshot
