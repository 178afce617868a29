#pragma once
// The bot: plays runs of the real game as a player would, from what is on screen, through
// the pointer, the buttons and the advertisements' close.
//
// `strong` flies every throw ahead in a scratch physics world and lets go at the moment it
// chooses. `novice` aims by the dots the game draws (workbench/Novice.h). A number from 0
// (novice) to 1 (strong) is a player in between: each throw, with a chance equal to the number,
// it knows the strong throw and lets go at its own moment, slipping by (1 - number) times 3
// degrees and 6 % of the pull; otherwise it aims by the dots, reading them better and slipping
// less as the number grows. `beginner` stands off that line: it takes the strong throw for a
// moment drawn within a second of being ready and slips by 3 degrees and 6 %.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "workbench/Seat.h"

namespace ringshot::bot {

struct Skill {
    double level = 1;  // 0 novice .. 1 strong
    std::string name = "strong";
    bool slipped = false;  // the beginner: the strong throw, slipped
    bool beginner() const { return slipped; }
    // The same player: a skill given twice would be counted twice.
    bool same(const Skill& o) const { return level == o.level && slipped == o.slipped; }
};
// The beginner's level in the figures, for their order and colour only: it is not on the
// line from novice to strong.
constexpr double kBeginner = 0.3;
// "novice", "beginner", "strong" or a number from 0 to 1.
bool parseSkill(const std::string& text, Skill& out);

// The causes of a throw that did not score, in report order.
extern const char* const kCauses[6];  // guard, wall, barrier, short, returned, fallen

// What a player saw of a throw that did not score: what it struck, whether it flew, how high
// it rose, and whether it fell below its own ring.
struct MissSeen {
    int guard = 0, barrier = 0, wall = 0;  // strikes heard; barrier: an obstacle of any kind
    bool launched = false;                 // the ball left the hand
    bool below = false;                    // it fell below its ring's catch
    bool lossMenu = false;                 // the throw ended at the loss menu
    double apex = -1e9;                    // its highest point
    double targetY = 0, guardRadius = 0;   // the ring it was thrown at
};
// Its cause, as a player would tell it, one of kCauses. The bot's misses and a recorded run's
// throws are told apart by this one rule.
const char* missCause(const MissSeen& seen);

struct LevelTries {
    int level = 0;  // successful throws of the run before it (0: the first level)
    int score = 0;  // the run's score when it came
    std::string step;
    int tries = 0;
    bool scored = false;
    bool impossible = false;  // the strong search found no throw that scores
    std::map<std::string, int> misses;
    int at = 0;  // lines of the run's command stream before it came
};

struct RunRecord {
    std::string skill;
    double skillLevel = 1;
    uint64_t seed = 0;
    int startScore = 0;
    int score = 0, levels = 0, throws = 0;
    int scoresBeforeFirstLoss = 0;  // scoring throws before the first loss menu
    int continues = 0;
    int pauses = 0, restarts = 0;  // the detours taken
    std::string end;               // "lost", "levels", "throws", "stuck", or what went wrong
    std::string problem;           // empty, or how the game stranded or broke the player
    long frames = 0;
    std::vector<LevelTries> levelList;
    std::string script;  // the command stream, when asked for
    // With the stream: the game's `state` as the run ended (kept in memory only).
    nlohmann::json endState;

    nlohmann::json toJson() const;
    static RunRecord fromJson(const nlohmann::json& j);
};

// A run ends at a level this many throws there have not scored ("stuck"): a level no throw
// scores would otherwise be thrown at until --throws.
constexpr int kMaxTriesAtLevel = 10;

struct RunOptions {
    SeatOptions seat;
    Skill skill;
    int maxLevels = 1000;    // a run ends after scoring this many levels
    int maxThrows = 100000;  // or after this many throws
    bool keepScript = false;
    // Detours a player takes once: pause before the second throw and resume; pause before
    // the fourth and restart from the pause menu (the run goes on from the first level).
    bool pauseOnce = false, restartOnce = false;
    std::string replayFile;  // not empty: the run's replay is written there
    // Called after every throw: the workbench's sign that the worker is alive.
    std::function<void()> onThrow;
};

RunRecord playRun(const RunOptions& options);

}  // namespace ringshot::bot
