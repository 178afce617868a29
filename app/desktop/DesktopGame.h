#pragma once
// The game in a desktop window, and screenshots of it.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "scene/headless/HeadlessCli.h"

namespace ringshot {

struct DesktopGameOptions {
    std::string dataFile;                // some sections over the shipped data
    std::string settingsFile;            // empty: the user's data folder
    bool stats = false;                  // frame-time figures when the game quits
    int startScore = 0;                  // above 0: the run starts at the level this score leads to
    std::vector<std::string> languages;  // best first; English when none has words
    std::optional<daily::Date> daily;    // that day's run, begun at once
    std::string recordFile;              // the run's replay is written there when it ends
    std::string replayRun;               // a replay to watch instead of playing
};

int playDesktop(const DesktopGameOptions& options, std::ostream& err);

// Runs the headless script, then renders the frame offscreen at the session's screen size.
int screenshot(const HeadlessOptions& options, const std::string& png, double afterSeconds,
               const std::string& scriptFile, std::ostream& out, std::ostream& err);

}  // namespace ringshot
