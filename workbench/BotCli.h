#pragma once
// `ringshot --bot RUNS`: the level designer's workbench. Plays RUNS runs for each skill on
// every core (one game per process: the game's managers are single instances), shows a
// progress bar and a one-screen summary, and writes a report with plots, JSON and CSV.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "scene/headless/CommandLine.h"
#include "workbench/Bot.h"

namespace ringshot::bot {

// The most runs of one batch (RUNS times the skills): the parent keeps every run's record.
constexpr long long kMaxBotRuns = 200000;

struct BotOptions {
    int runs = 0;  // per skill
    std::vector<Skill> skills;
    std::string dataFile;
    uint64_t seed = 1;  // run i of every skill plays seed + i
    int maxLevels = 1000;
    int maxThrows = 100000;
    int startScore = 0;
    std::optional<daily::Date> daily;  // every run plays this day's run
    bool pauseOnce = false, restartOnce = false;
    std::string reportDir;   // empty: no report
    std::string replaysDir;  // not empty: each run's replay goes there
    std::string runsDir;     // not empty: its replays are played into the report as players
    std::optional<std::string> plotStep;  // the step whose throws are plotted, as given
    std::string compareDir;               // not empty: the old report to compare with
    int jobs = 0;                         // processes at once; 0: one per core
    int hangSeconds = 60;                 // a worker silent this long within one throw is stuck
    // A worker plays tasks [first, last) and prints one JSON line per run.
    bool worker = false;
    int first = 0, last = 0;
};

// The workbench's options from the program's (`--bot RUNS` and the worker's own). Returns an
// empty string when they are sound, else what is wrong.
std::string botOptions(const CommandLine& options, BotOptions& out);
// The same from the program's arguments, argv[from] on.
std::string parseBotOptions(int argc, char** argv, int from, BotOptions& out);

// `self`: the path of this program, run again for the workers.
int runBot(const BotOptions& options, const std::string& self, std::ostream& out,
           std::ostream& err);
int runBotWorker(const BotOptions& options, std::ostream& out);

// `ringshot --bot ...` (and its workers); `argv0` names this program when /proc cannot.
int botMain(const CommandLine& options, const char* argv0);

}  // namespace ringshot::bot
