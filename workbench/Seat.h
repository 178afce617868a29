#pragma once
// A seat at the game for the bot: the real game on the headless runtime, seen only through
// `state` and played only through the commands of the headless command line (pointer drags,
// taps on buttons, closing an advertisement), through the headless session, which writes every
// command down in that syntax: `ringshot --headless --replay` plays the same game again.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "scene/GameScene.h"
#include "scene/headless/HeadlessSession.h"
#include "workbench/Sight.h"
#include "workbench/player_checks.h"

namespace ringshot::bot {

struct SeatOptions {
    std::string dataFile;  // designer data over the shipped data; may be empty
    uint64_t seed = 1;
    int startScore = 0;                // 0: a fresh run
    std::optional<daily::Date> daily;  // that day's run, begun at once, on that day
    // The data and animations as loaded from those files, to build many games from one load.
    const nlohmann::json* data = nullptr;
    const nlohmann::json* animations = nullptr;
};

class Seat {
  public:
    explicit Seat(const SeatOptions& options);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const nlohmann::json& data() const { return data_; }

    // The `state` command. Each one runs the soak's player checks over what happened since the
    // last; the first fault stays.
    nlohmann::json state();
    const std::optional<soak::Fault>& fault() const { return fault_; }
    Sight look() { return readSight(state()); }
    // The `state` command as the command line prints it, without the checks.
    nlohmann::json snapshot() { return session_.state(); }

    // `frames N`, `drag X1 Y1 X2 Y2 SECONDS` (the finger takes `moveFrames` frames),
    // `click HANDLER` (false when no such button is in reach), `ad reward`, `ad close`.
    void frames(int n);
    void drag(P2 from, P2 to, int moveFrames);
    // `press X Y`, `move X Y`, `release`: a finger that stays down while the player looks.
    void press(P2 at);
    void move(P2 to);
    void release();
    bool click(const std::string& handler);
    void adReward();
    void adClose();

    // The interstitial or rewarded advertisement on screen, if any.
    bool adOnScreen() const;
    bool rewardedOnScreen() const;
    bool ended() const;  // the game asked to quit
    long frameCount() const;

    // What a player hears: the strikes since the last call.
    struct Heard {
        int wall = 0, barrier = 0, guard = 0;  // barrier: an obstacle of any kind
    };
    Heard takeHeard();

    // The commands so far, one a line, with a comment naming the options they need.
    std::string script() const { return session_.script(); }
    // The number of lines of the script up to now.
    int mark() { return session_.mark(); }
    // The run so far as a replay.
    platform::Replay replay() { return session_.replay(); }

  private:
    void noteCommand();

    SeatOptions options_;
    HeadlessSession session_;
    nlohmann::json data_;
    bool ok_ = false;
    std::string error_;
    Heard heard_;
    // What the game printed since the last state, as the command line would print it.
    std::vector<std::string> printed_;
    std::string command_ = "frames";  // the command since the last state that matters most
    soak::PlayerChecks checks_;
    std::optional<soak::Fault> fault_;
};

// Where the finger goes down for a pull: on the ball, or higher (or aside) when the pull would
// leave the screen.
P2 pressPoint(const Sight& s, P2 pull);
// The point nearest `p` that a finger can reach: the screen, less a margin at its edges.
P2 onGlass(const Sight& s, P2 p);

// One word for a POSIX shell, on one line: as it is when it is plain, else in single quotes,
// or as $'...' when it holds control characters (a line break would end a comment).
std::string shellWord(const std::string& word);

// The options line that replays a script: `--seed N [--data FILE] [--start-score N]`.
std::string replayOptions(const SeatOptions& options);

}  // namespace ringshot::bot
