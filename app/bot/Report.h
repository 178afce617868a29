#pragma once
// The workbench's figures from the runs, and the report: index.html with inline SVG plots,
// the same figures as report.json and CSV files, and replay files for the hardest levels.

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/bot/Bot.h"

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
};

// Every figure, as report.json holds it.
nlohmann::json figures(const ReportInput& in);

// One screen of text: per skill, per step, the problems, the throughput.
void printSummary(const nlohmann::json& figures, std::ostream& out);

// Writes DIR/index.html, DIR/report.json, DIR/*.csv and DIR/replays/. Returns false (with a
// message in `error`) when the folder cannot be written.
bool writeReport(const std::string& dir, const ReportInput& in, const nlohmann::json& figures,
                 std::string& error);

}  // namespace ringshot::bot
