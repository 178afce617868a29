#pragma once
// The workbench's figures from the runs, and the report: index.html with inline SVG plots,
// the same figures as report.json and CSV files, and replay files for the hardest levels.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "workbench/Bot.h"
#include "workbench/ReportRuns.h"

namespace ringshot::bot {

struct ReportInput {
    std::vector<RunRecord> runs;
    std::vector<std::string> skills;                 // in the order asked for
    std::vector<std::pair<std::string, int>> steps;  // name, startFrom, in list order
    std::string dataFile;
    uint64_t seed = 1;
    int maxLevels = 0;
    int startScore = 0;
    double seconds = 0;  // wall time of the whole batch
    int jobs = 1;
    int botRuns = 0;      // per bot skill
    std::string program;  // this program, as the report's commands run it
    // Recorded runs: the folder, the replays not counted and why, and every counted throw.
    std::string runsDir;
    std::vector<std::pair<std::string, std::string>> rejected;  // file, reason
    std::vector<ThrowPoint> throws;
    std::vector<RunRecord> crashed;  // replays the game could not play through
    std::string plotStep;            // the step whose throws are plotted (empty: the most missed)
    // The report compared with, as its report.json holds it (null: none).
    nlohmann::json compared;
    std::string comparedDir;
};

// The hardest levels the report lists with their replays: the ones the strongest skill found
// no throw for first, then the ones missed most. A total order, so the list is one list.
constexpr size_t kHardestShown = 12;
// What "impossible" counts, as the page and the summary say it.
inline const char* const kImpossibleMeans =
    "Impossible: a level where a bot that picks its own moment (strong, and a player in between "
    "when it does) watched for 10 s of play and its flight model found no release that goes "
    "in; it then throws its best anyway. Beginners never pick their moment, so they find "
    "nothing impossible, and the recorded players are not searched.";
// The most throws a plot of one step draws.
constexpr size_t kPlottedThrows = 3000;
bool hardestCandidate(const LevelTries& level);
bool harder(const RunRecord& runA, const LevelTries& a, const RunRecord& runB, const LevelTries& b);

// Keeps the command streams of only the runs among the hardest so far, as the runs come in:
// the report needs no other, and a batch of many runs would hold them all.
class HardestRuns {
  public:
    void add(std::vector<RunRecord>& runs, size_t index);

  private:
    std::vector<std::pair<size_t, size_t>> top_;  // run index, level index; hardest first
};

// Every figure, as report.json holds it.
nlohmann::json figures(const ReportInput& in);

// What changed since an old report (its report.json), beyond noise: a sentence each. A step's
// success rate changed when the two shares lie more than kCompareZ standard errors apart.
constexpr double kCompareZ = 3;
constexpr int kCompareLeastThrows = 20;
nlohmann::json changes(const nlohmann::json& old, const nlohmann::json& now,
                       const std::string& oldDir);

// One screen of text: per skill, per step, the problems, the throughput.
void printSummary(const nlohmann::json& figures, std::ostream& out);

// Writes DIR/index.html, DIR/report.json, DIR/*.csv and DIR/replays/: every file is written
// whole into a temporary folder inside DIR first, then moved in, index.html last (and an old
// one taken away first), so a page there is a whole report. Returns false (with the file and
// the reason in `error`) when any of it cannot be written.
bool writeReport(const std::string& dir, const ReportInput& in, const nlohmann::json& figures,
                 std::string& error);

}  // namespace ringshot::bot
