/*
 * Turns the records of many runs into one JSON object of figures and prints a short form of it to
 * a terminal. HardestRuns::add() is fed runs one at a time and frees the scripts of those with no
 * level among the hardest; figures() later picks the hardest levels by the same harder() order, so
 * the scripts its replays need are still there. figures() adds up skills, survival and steps in
 * separate passes over the runs, and compares with an old report last, as that reads the finished
 * steps. printSummary() works from the JSON alone.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>

#include "workbench/Report.h"
#include "workbench/ReportFormat.h"

namespace ringshot::bot {

using nlohmann::json;
using namespace report;

// A level qualifies when it was thrown at and was either impossible or missed at least once. Three
// tries with a score leave two misses and qualify; one try that scored leaves none and does not,
// unless the level is marked impossible.
bool hardestCandidate(const LevelTries& l) {
    return l.tries > 0 && (l.impossible || l.tries - static_cast<int>(l.scored) > 0);
}

namespace {

// The level a run ended at because nothing scored it: the designer looks at it next.
bool stuckAt(const RunRecord& r, const LevelTries& l) {
    // Compares addresses, so `l` must be a reference into this run's own levelList; a copy of the
    // last level would not match.
    return r.end == "stuck" && !r.levelList.empty() && &l == &r.levelList.back();
}

}  // namespace

// A strict order for std::sort, hardest first: impossible levels, then levels a run got stuck at,
// then the higher skill level, since a miss by a better player says more, then the number of
// misses. The remaining keys only break ties, so the same runs give the same list whatever order
// they come in.
bool harder(const RunRecord& ra, const LevelTries& a, const RunRecord& rb, const LevelTries& b) {
    if (a.impossible != b.impossible) return a.impossible;
    if (const bool sa = stuckAt(ra, a), sb = stuckAt(rb, b); sa != sb) return sa;
    if (ra.skillLevel != rb.skillLevel) return ra.skillLevel > rb.skillLevel;
    // Misses are the tries less the one that scored, if any: 5 tries with a score are 4 misses, 5
    // without are 5.
    const int ma = a.tries - static_cast<int>(a.scored), mb = b.tries - static_cast<int>(b.scored);
    if (ma != mb) return ma > mb;
    if (ra.seed != rb.seed) return ra.seed < rb.seed;
    if (ra.skill != rb.skill) return ra.skill < rb.skill;
    if (a.level != b.level) return a.level < b.level;
    return a.score < b.score;
}

// Takes in the run at `index` and keeps at most kHardestShown levels over the runs added so far.
// Call it once per run, as a second call would list its levels twice. Entries are pairs of run
// index and level index, which stay valid when the vector grows, but the runs must not be
// reordered or removed between calls.
void HardestRuns::add(std::vector<RunRecord>& runs, size_t index) {
    auto before = [&](const std::pair<size_t, size_t>& x, const std::pair<size_t, size_t>& y) {
        return harder(runs[x.first], runs[x.first].levelList[x.second], runs[y.first],
                      runs[y.first].levelList[y.second]);
    };
    const RunRecord& r = runs[index];
    for (size_t l = 0; l < r.levelList.size(); ++l)
        if (hardestCandidate(r.levelList[l])) top_.push_back({index, l});
    // Sorting before the cut puts the easiest entries at the back, where they are popped.
    std::sort(top_.begin(), top_.end(), before);
    std::vector<size_t> dropped;
    while (top_.size() > kHardestShown) {
        dropped.push_back(top_.back().first);
        top_.pop_back();
    }
    // The new run is checked too: if it had no candidate level, nothing of it was popped, yet its
    // script is not needed either.
    dropped.push_back(index);
    for (size_t d : dropped) {
        // A run can lose one level from the list and still have another in it, so its script goes
        // only when no entry names the run.
        bool kept = false;
        for (const auto& t : top_) kept |= t.first == d;
        // Swapping with an empty string gives the memory back, which clear() need not do.
        if (!kept) std::string().swap(runs[d].script);
    }
}

json figures(const ReportInput& in) {
    json f;
    f["options"] = {{"runsPerSkill", in.botRuns},
                    {"skills", in.skills},
                    {"data", in.dataFile.empty() ? "shipped" : in.dataFile},
                    {"seed", in.seed},
                    {"levels", in.maxLevels},
                    {"startScore", in.startScore},
                    {"jobs", in.jobs},
                    {"runs", in.runsDir}};

    // Step names in list order, the first level before them.
    std::vector<std::string> stepNames{kFirstLevel};
    // Built in the same order as stepNames, with the first level as a step that starts from score
    // 0.
    json stepsJson = json::array();
    stepsJson.push_back({{"name", kFirstLevel}, {"startFrom", 0}});
    for (const auto& [name, from] : in.steps) {
        stepNames.push_back(name);
        stepsJson.push_back({{"name", name}, {"startFrom", from}});
    }

    json skillsJson = json::object();
    long throwsAll = 0, framesAll = 0;
    int runsAll = 0, maxLevel = 0;
    json problems = json::array();
    for (const std::string& skill : in.skills) {
        std::vector<double> scores, levels, before, throws;
        int runs = 0, impossible = 0, continues = 0;
        // Stands for a skill with no runs, so that a colour can still be worked out for it.
        double level = 1;
        std::map<std::string, int> ends;
        for (const RunRecord& r : in.runs) {
            if (r.skill != skill) continue;
            ++runs;
            level = r.skillLevel;
            scores.push_back(r.score);
            levels.push_back(r.levels);
            before.push_back(r.scoresBeforeFirstLoss);
            throws.push_back(r.throws);
            continues += r.continues;
            ++ends[r.end];
            throwsAll += r.throws;
            framesAll += r.frames;
            maxLevel = std::max(maxLevel, r.levels);
            // Counts impossible levels whether or not a throw was made at them. The count per step
            // further down leaves out levels without throws, so the two need not add up to the
            // same number.
            for (const LevelTries& l : r.levelList) impossible += l.impossible;
            if (!r.problem.empty())
                problems.push_back({{"skill", skill},
                                    {"seed", r.seed},
                                    {"problem", r.problem},
                                    {"score", r.score},
                                    {"levels", r.levels}});
        }
        runsAll += runs;
        double throwSum = 0;
        for (double t : throws) throwSum += t;
        // Recorded players have a fixed level and colour in place of whatever their runs carry.
        if (skill == kPlayers) level = kPlayersLevel;
        skillsJson[skill] = {{"level", level},
                             {"color", skill == kPlayers ? kPlayersColor : skillColor(level)},
                             {"runs", runs},
                             {"throws", throwSum},
                             {"continues", continues},
                             {"ends", ends},
                             {"impossibleLevels", impossible},
                             {"score", spread(scores)},
                             {"levels", spread(levels)},
                             {"scoresBeforeFirstLoss", spread(before)},
                             {"scores", scores}};
        // Added after the spread is stored. The empty case is kept apart because max_element would
        // then return end(), which must not be dereferenced.
        skillsJson[skill]["score"]["max"] =
            scores.empty() ? 0.0 : *std::max_element(scores.begin(), scores.end());
    }

    // Crashed runs come from a list of their own and count in none of the totals above; they
    // appear only as problems, with zero for score and levels.
    for (const RunRecord& r : in.crashed)
        problems.push_back({{"skill", r.skill},
                            {"seed", r.seed},
                            {"problem", r.problem},
                            {"score", 0},
                            {"levels", 0}});

    // Survival: the share of runs that scored at least n levels.
    json survival = json::object();
    for (const std::string& skill : in.skills) {
        // Sized by the highest level count over all the skills, so the curves have equal length.
        // This needs maxLevel from the finished loop above.
        std::vector<int> reached(static_cast<size_t>(maxLevel) + 2, 0);
        int runs = 0;
        for (const RunRecord& r : in.runs) {
            if (r.skill != skill) continue;
            ++runs;
            // A run adds to each level count it reached, from 0 up. Two runs with 3 and 1 levels
            // give reached 2, 2, 1, 1 and so the curve 1, 1, 0.5, 0.5.
            for (int n = 0; n <= r.levels && n <= maxLevel; ++n) ++reached[static_cast<size_t>(n)];
        }
        json curve = json::array();
        for (int n = 0; n <= maxLevel; ++n)
            curve.push_back(runs ? static_cast<double>(reached[static_cast<size_t>(n)]) / runs : 0);
        survival[skill] = curve;
    }

    // Per step and skill.
    for (json& step : stepsJson) {
        const std::string name = step["name"];
        json per = json::object();
        for (const std::string& skill : in.skills) {
            int met = 0, scored = 0, tries = 0, impossible = 0, ended = 0;
            std::vector<double> triesToScore;
            std::map<std::string, int> misses;
            // Each known cause starts at zero, so it shows in the figures even when no throw
            // missed that way.
            for (const char* c : kCauses) misses[c] = 0;
            for (const RunRecord& r : in.runs) {
                if (r.skill != skill) continue;
                // Where a run ended without reaching its limit: the level it lost at.
                if (!r.levelList.empty() && stepOf(r.levelList.back()) == name &&
                    !r.levelList.back().scored &&
                    (r.end == "lost" || r.end == "stuck" || r.end == "left"))
                    ++ended;
                for (const LevelTries& l : r.levelList) {
                    // A level that came up but was not thrown at does not count as met.
                    if (stepOf(l) != name || l.tries == 0) continue;
                    ++met;
                    tries += l.tries;
                    impossible += l.impossible;
                    if (l.scored) {
                        ++scored;
                        // Only scored levels enter the median. Levels of 1, 2 and 5 throws with
                        // the first two scored give 8 throws, a success rate of 2 / 8 = 0.25 and a
                        // median taken over 1 and 2.
                        triesToScore.push_back(l.tries);
                    }
                    for (const auto& [cause, n] : l.misses) misses[cause] += n;
                }
            }
            per[skill] = {{"levels", met},
                          {"throws", tries},
                          {"scored", scored},
                          {"successRate", tries ? static_cast<double>(scored) / tries : 0.0},
                          {"medianTries", median(triesToScore)},
                          {"throwsPerLevel", met ? static_cast<double>(tries) / met : 0.0},
                          {"impossible", impossible},
                          {"ended", ended},
                          {"misses", misses}};
        }
        step["skills"] = per;
    }

    // The hardest levels.
    struct Row {
        // Pointers into in.runs, which stays unchanged here. They must not point to copies,
        // because stuckAt() compares addresses.
        const RunRecord* run;
        const LevelTries* level;
    };
    std::vector<Row> rows;
    for (const RunRecord& r : in.runs)
        for (const LevelTries& l : r.levelList)
            if (r.skill != kPlayers && hardestCandidate(l)) rows.push_back({&r, &l});
    // Has to be the order HardestRuns::add() uses; with another one a level could be listed whose
    // run has lost its script.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return harder(*a.run, *a.level, *b.run, *b.level);
    });
    json hardest = json::array();
    for (const Row& row : rows) {
        if (hardest.size() >= kHardestShown) break;
        // This relative path is both where writeReport() puts the replay and what the printed
        // command names, so skill, seed and level together must tell the entries apart.
        std::string file = "replays/" + row.run->skill + "-seed" + std::to_string(row.run->seed) +
                           "-level" + std::to_string(row.level->level) + ".txt";
        json misses = json::object();
        for (const auto& [c, n] : row.level->misses) misses[c] = n;
        hardest.push_back({{"skill", row.run->skill},
                           {"seed", row.run->seed},
                           {"level", row.level->level},
                           {"score", row.level->score},
                           {"step", stepOf(*row.level)},
                           {"tries", row.level->tries},
                           {"scored", row.level->scored},
                           {"impossible", row.level->impossible},
                           {"stuck", stuckAt(*row.run, *row.level)},
                           {"misses", misses},
                           {"startScore", row.run->startScore},
                           {"at", row.level->at},
                           {"replay", file}});
    }

    // The throws plotted: of the step asked for, else of the one the players missed most in.
    std::string plotStep = in.plotStep;
    if (plotStep.empty() && !in.throws.empty()) {
        std::map<std::string, int> missed;
        // The entry is made even for a throw that scored, so a step with throws but no misses is
        // in the map with 0.
        for (const ThrowPoint& p : in.throws) missed[p.step] += !p.scored;
        // Starting at -1 lets a step with 0 misses win when nobody missed anywhere. Going through
        // stepNames gives a tie to the earlier step and passes over throws whose step is not in
        // the list.
        int most = -1;
        for (const std::string& name : stepNames)
            if (missed.count(name) && missed[name] > most) most = missed[name], plotStep = name;
    }
    int plotScored = 0, plotMissed = 0;
    for (const ThrowPoint& p : in.throws)
        if (p.step == plotStep) (p.scored ? plotScored : plotMissed) += 1;
    f["plot"] = {{"step", plotStep}, {"scored", plotScored}, {"missed", plotMissed}};
    json rejected = json::array();
    for (const auto& [file, why] : in.rejected)
        rejected.push_back({{"file", file}, {"reason", why}});
    f["rejected"] = rejected;

    f["skills"] = skillsJson;
    f["steps"] = stepsJson;
    f["survival"] = survival;
    f["hardest"] = hardest;
    f["problems"] = problems;
    // Must come after f["steps"] is set, because changes() reads it. Without an old report the key
    // is left out, and readers test for it with contains().
    if (!in.compared.is_null()) f["changes"] = changes(in.compared, f, in.comparedDir);
    // Frames become seconds at 60 a second, so 3600 frames are one minute of play. The rates are 0
    // when no time was measured.
    f["throughput"] = {{"runs", runsAll},
                       {"throws", throwsAll},
                       {"gameSeconds", static_cast<double>(framesAll) / 60.0},
                       {"seconds", in.seconds},
                       {"runsPerSecond", in.seconds > 0 ? runsAll / in.seconds : 0.0},
                       {"throwsPerSecond", in.seconds > 0 ? throwsAll / in.seconds : 0.0}};
    return f;
}

namespace {

// A designer's text on one line of a terminal: control characters are shown escaped.
std::string oneLine(const std::string& t) {
    // Read as unsigned, since the bytes of a UTF-8 letter would be negative in a signed char and
    // pass for control characters.
    for (unsigned char c : t)
        if (c < 0x20 || c == 0x7f) {
            // The JSON writer does the escaping: a line break becomes a backslash and an n.
            // Invalid UTF-8 is replaced, where the default would throw.
            std::string q = json(t).dump(-1, ' ', false, json::error_handler_t::replace);
            // Cuts off the quotes the JSON writer puts round the text.
            return q.substr(1, q.size() - 2);
        }
    return t;
}

// Columns as wide as their widest cell, two spaces apart; the first to the left.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                const std::vector<size_t>& least) {
    // `least` gives starting widths; a row with more cells than that adds columns.
    std::vector<size_t> width = least;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (c >= width.size()) width.push_back(0);
            // The gap is part of the width: a 9-character cell in a later column needs 11. It also
            // keeps the padding length below from going negative.
            width[c] = std::max(width[c], row[c].size() + (c ? 2 : 1));
        }
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const std::string pad(width[c] - row[c].size(), ' ');
            out << (c ? pad + row[c] : row[c] + pad);
        }
        out << "\n";
    }
}

}  // namespace

void printSummary(const json& f, std::ostream& out) {
    const json& skills = f["skills"];
    const std::string recorded = f["options"]["runs"];
    if (f["options"]["runsPerSkill"].get<int>() > 0)
        out << "Runs per bot skill: " << f["options"]["runsPerSkill"] << ", seeds "
            << f["options"]["seed"] << " on, levels at most " << f["options"]["levels"] << "; ";
    if (!recorded.empty()) out << "recorded runs from " << oneLine(recorded) << "; ";
    out << "data: " << oneLine(f["options"]["data"].get<std::string>()) << "\n\n";
    std::vector<std::vector<std::string>> rows = {
        {"skill", "runs", "score", "score p90", "levels", "before loss", "throws", "impossible"}};
    // A JSON object is walked in the order of its keys, so skills come sorted by name here. The
    // step table below walks the same object for its header and its rows, which keeps the columns
    // matched.
    for (auto it = skills.begin(); it != skills.end(); ++it) {
        const json& s = it.value();
        rows.push_back({it.key(), std::to_string(s["runs"].get<int>()),
                        fixed(s["score"]["median"], 1), fixed(s["score"]["p90"], 1),
                        fixed(s["levels"]["median"], 1),
                        fixed(s["scoresBeforeFirstLoss"]["median"], 1), fixed(s["throws"], 0),
                        std::to_string(s["impossibleLevels"].get<int>())});
    }
    printTable(out, rows, {12, 8, 10, 12, 9, 15, 9, 12});
    out << "(medians; before loss: scoring throws before the first loss menu;\n"
           " impossible: levels where the bot, picking its own moment, found no throw that goes "
           "in)\n\n";
    if (f.contains("changes")) {
        out << "Since " << oneLine(f["changes"]["from"].get<std::string>()) << ":\n";
        for (const json& line : f["changes"]["sentences"])
            out << "  " << oneLine(line.get<std::string>()) << "\n";
        out << "\n";
    }
    rows = {{"step"}};
    for (auto it = skills.begin(); it != skills.end(); ++it)
        rows[0].push_back(it.key() + " lvls/rate/ended");
    for (const json& step : f["steps"]) {
        rows.push_back({oneLine(step["name"].get<std::string>())});
        for (auto it = skills.begin(); it != skills.end(); ++it) {
            const json& p = step["skills"][it.key()];
            // A cell reads like "12 / 41.7% / 3": levels met, share of throws that scored, runs
            // that ended at this step.
            rows.back().push_back(std::to_string(p["levels"].get<int>()) + " / " +
                                  fixed(100 * p["successRate"].get<double>(), 1) + "% / " +
                                  std::to_string(p.value("ended", 0)));
        }
    }
    std::vector<size_t> least = {16};
    // resize() fills only the places it adds, so the step column keeps 16 and the skill columns
    // get 26.
    least.resize(rows[0].size(), 26);
    printTable(out, rows, least);
    const json& t = f["throughput"];
    out << "\n"
        << t["runs"].get<int>() << " runs, " << t["throws"].get<long>() << " throws, "
        << fixed(t["gameSeconds"], 0) << " s of play in " << fixed(t["seconds"], 1) << " s on "
        << f["options"]["jobs"].get<int>() << " processes: " << fixed(t["runsPerSecond"], 1)
        << " runs/s, " << fixed(t["throwsPerSecond"], 0) << " throws/s\n";
    if (const json& rejected = f["rejected"]; !rejected.empty()) {
        out << rejected.size() << " recorded run(s) not counted:\n";
        int shown = 0;
        for (const json& r : rejected) {
            // The sixth entry prints the closing note instead of itself; with exactly five there
            // is no note.
            if (++shown > 5) {
                out << "  ... (all in the report)\n";
                break;
            }
            out << "  " << oneLine(r["file"].get<std::string>()) << ": "
                << oneLine(r["reason"].get<std::string>()) << "\n";
        }
    }
    if (f["problems"].empty()) {
        out << "No run crashed, hung or stranded the player.\n";
    } else {
        out << f["problems"].size() << " problem(s):\n";
        int shown = 0;
        for (const json& p : f["problems"]) {
            // Stops after five; the count printed above still gives the full number.
            if (++shown > 5) break;
            out << "  " << p["skill"].get<std::string>() << " seed " << p["seed"] << ": "
                << oneLine(p["problem"].get<std::string>()) << "\n";
        }
    }
}

}  // namespace ringshot::bot
