#pragma once
// The program's options, read by one parser for every front end: the window, --headless,
// --screenshot, --validate and the workbench (--bot). An option means the same and takes the
// same numbers wherever it is given; --help lists every option the parser knows but the
// workbench's own workers'.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene/headless/HeadlessCli.h"

namespace ringshot {

struct CommandLine {
    bool help = false;
    std::optional<std::string> validate;  // --validate FILE (the options after it are not read)
    bool headless = false;                // --headless
    bool stats = false;
    std::string screenshot, script;
    double after = 0;
    std::optional<std::string> language;  // --lang
    HeadlessOptions game;                 // the game's options (--seed: `game.seed`)

    // The workbench: --bot RUNS, or a worker of one.
    bool bot = false;
    int botRuns = 0;
    bool botWorker = false;
    int firstTask = 0, lastTask = 0;    // --tasks FIRST:LAST
    std::optional<std::string> skills;  // --skill, as given
    int levels = 1000, throws = 100000;
    std::string report;
    std::string replays;                  // --replays DIR
    std::string runs;                     // --runs DIR: recorded runs played into the report
    std::optional<std::string> plotStep;  // --plot-step N|NAME
    std::string compare;                  // --compare OLD_DIR
    bool pauseOnce = false, restartOnce = false;
    int jobs = 0, hang = 60;
};

// Reads argv[from] on. Returns an empty string when the options are sound, else the refusal
// ("--seed needs a whole number from 0 to ..."). Parsing stops at --help and --validate FILE.
std::string parseCommandLine(int argc, char** argv, int from, CommandLine& out);

// The text of --help.
const char* helpText();

struct KnownOption {
    const char* name;
    bool shown;  // in --help (the workbench's worker options are not)
};
// Every option the parser knows.
std::vector<KnownOption> knownOptions();

}  // namespace ringshot
