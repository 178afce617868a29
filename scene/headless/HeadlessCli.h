#pragma once
// The game without a screen, driven by commands on standard input (docs/headless.md).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/daily/DailyDate.h"
#include "platform/data.h"
#include "platform/math.h"
#include "platform/replay.h"

namespace platform {
class Engine;
}

namespace ringshot {

struct HeadlessOptions {
    std::string dataFile;      // empty: the shipped data alone
    std::string settingsFile;  // empty: settings in memory
    std::optional<uint64_t> seed;
    std::optional<daily::Date> daily;  // --daily: that day's run, begun at once
    std::optional<daily::Date> today;  // the day it is for the daily streak (else the UTC clock)
    platform::Vec2 screen{1080, 1920};
    bool offline = false;
    bool trace = false;
    bool pixels = false;                 // make the sprites' pixels and the font (for screenshots)
    int startScore = 0;                  // above 0: the run starts at the level this score leads to
    std::string replayFile;              // commands played before those of standard input
    std::vector<std::string> languages;  // best first; English when none has words
    uint64_t maxFrames = 0;              // above 0: the run ends after that many frames
    std::vector<platform::ReplaySetting> settings;  // stored values to start from (a replay's)
    std::string recordFile;  // --record: the run's replay is written there when it ends
    std::string replayRun;   // --replay-file: a replay to play (with --verify: to check)
    bool verify = false;
};

// Runs the command loop. Returns the process exit status.
int runHeadless(const HeadlessOptions& options, std::istream& in, std::ostream& out,
                std::ostream& err);

// Runs a file of headless commands (optional), then `afterSeconds` more, then hands the engine
// to `then` (a screenshot, say) and returns its status; 2 when the file or data cannot be read.
int runScript(const HeadlessOptions& options, const std::string& scriptFile, double afterSeconds,
              std::ostream& out, std::ostream& err,
              const std::function<int(platform::Engine&)>& then);

// Loads a data file, runs the step validation and the palette check, prints their log lines.
// Exit status: 1 if a quit request was issued, 2 if the file could not be loaded, else 0.
// Without `recipes` the sprite and clip recipes are checked as a run without a screen checks
// them, without making their pixels and samples (the verdict and the lines are the same but
// for a clip that renders silent or to non-finite samples). An empty `file`: the shipped data.
// With `sayOk`, a file the game would start with ends with "ok: N steps, palette of M colours".
int runValidate(const std::string& file, std::ostream& out, std::ostream& err, bool recipes = true,
                bool sayOk = true);
// The same on data already loaded and merged; `issues` holds the loading's warnings.
int validateGameData(const nlohmann::json& data, const nlohmann::json& animations,
                     platform::DataIssues& issues, std::ostream& out, std::ostream& err,
                     bool recipes = true, bool sayOk = true);

}  // namespace ringshot
