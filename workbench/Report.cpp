/*
 * Turns the records of played runs into one JSON document of figures, then shows it as tables on a
 * terminal or as a folder of JSON, CSV, SVG, HTML and replay scripts. figures() does the counting;
 * printSummary() and writeReport() take their numbers from its result, so the outputs agree, while
 * runs.csv and the replays also go back to the run records. The order in harder() is shared:
 * HardestRuns::add() uses it to choose which runs keep their command script, and figures() uses it
 * to choose the levels listed, whose replays are cut from those scripts. So runs should have gone
 * through add() before a report is written from them.
 */
#include "workbench/Report.h"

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

namespace ringshot::bot {

using nlohmann::json;

namespace {

// Stands for a level whose record names no step. figures() lists it as the first step and stepOf()
// maps an empty step to it, and the two are matched by text, so both must use this one string.
const char* const kFirstLevel = "First level";

// Takes its own copy, as it sorts. An even count averages the two middle values: 1, 2, 3, 4 gives
// 2.5. An empty list gives 0, so a median of 0 can also mean that there was nothing to measure.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Interpolates between the two nearest ranks; p runs from 0 to 1. For the values 1 to 10 and p =
// 0.9 the rank is 0.9 * 9 = 8.1, which gives 9 * 0.9 + 10 * 0.1 = 9.1. At p = 1 the rank is the
// last element, and the check on i + 1 keeps the read inside the list.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double idx = p * static_cast<double>(v.size() - 1);
    size_t i = static_cast<size_t>(idx);
    double f = idx - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// The middle of a spread of figures and its tenth and ninetieth percentiles.
json spread(const std::vector<double>& v) {
    // The three calls sort copies, so the caller's list stays in run order.
    return {{"median", median(v)}, {"p10", percentile(v, 0.1)}, {"p90", percentile(v, 0.9)}};
}

// Often handed a json value directly, which converts to double on the way in; the library throws
// if that value is not a number.
std::string fixed(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

// Replaces the five characters that matter in element text and in quoted attributes, in a single
// pass, so the ampersands it writes are not escaped again. Apply it once per text: a second call
// would turn the entities themselves into visible text.
std::string escape(const std::string& t) {
    std::string o;
    for (char c : t) {
        if (c == '<')
            o += "&lt;";
        else if (c == '>')
            o += "&gt;";
        else if (c == '&')
            o += "&amp;";
        else if (c == '"')
            o += "&quot;";
        else if (c == '\'')
            o += "&#39;";
        else
            o += c;
    }
    // Bytes other than those five pass through as they are, so UTF-8 text is kept.
    return o;
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// the text a "b" becomes "a ""b""". Other text goes out bare.
std::string csvField(const std::string& t) {
    if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
    std::string o = "\"";
    for (char c : t) o += c == '"' ? std::string("\"\"") : std::string(1, c);
    return o + "\"";
}

std::string stepOf(const LevelRecord& l) { return l.step.empty() ? kFirstLevel : l.step; }

// A colour per skill: beginners warm, strong players cool.
std::string skillColor(double level) {
    // The level is taken to run from 0 to 1, which keeps each channel within two hex digits: 0
    // gives 232, 120, 60, that is #E8783C, and 1 gives 42, 130, 230, that is #2A82E6.
    int r = static_cast<int>(std::lround(232 - 190 * level));
    int g = static_cast<int>(std::lround(120 + 10 * level));
    int b = static_cast<int>(std::lround(60 + 170 * level));
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
    return buf;
}

// causeBars() looks up each of kCauses here with at(), which throws on an absent key, so a cause
// added to kCauses needs a colour here as well.
const std::map<std::string, std::string> kCauseColors = {
    {"guard", "#E8505B"}, {"wall", "#F9B233"},     {"barrier", "#8A7CFF"},
    {"short", "#3DD6C6"}, {"returned", "#4FA8FF"}, {"fallen", "#7A7F9A"}};

}  // namespace

// The scoring throw counts among the tries, so tries less scored is the number of misses: a level
// scored at the first throw has 1 - 1 = 0 and is left out, one scored at the third has 2. A level
// without a throw is left out even when marked impossible.
bool hardestCandidate(const LevelRecord& l) {
    return l.tries > 0 && (l.impossible || l.tries - static_cast<int>(l.scored) > 0);
}

namespace {

// The level a run ended at because nothing scored it: the designer looks at it next.
bool stuckAt(const RunRecord& r, const LevelRecord& l) {
    // Compares addresses, not contents: l must be a reference into r.levelList itself, as a copy
    // of the record would not match. The test for an empty list comes first because back() needs
    // an element.
    return r.end == "stuck" && !r.levelList.empty() && &l == &r.levelList.back();
}

}  // namespace

// True if a ranks before b: impossible levels first, then those a run got stuck at, then the
// higher skill level, then more misses. So one miss at skill level 0.9 ranks before thirty at 0.5.
// Seed, skill, level and score only break ties, so that the sorted list does not hang on the order
// in which the runs came in.
bool harder(const RunRecord& ra, const LevelRecord& a, const RunRecord& rb, const LevelRecord& b) {
    if (a.impossible != b.impossible) return a.impossible;
    if (const bool sa = stuckAt(ra, a), sb = stuckAt(rb, b); sa != sb) return sa;
    if (ra.skillLevel != rb.skillLevel) return ra.skillLevel > rb.skillLevel;
    const int ma = a.tries - static_cast<int>(a.scored), mb = b.tries - static_cast<int>(b.scored);
    if (ma != mb) return ma > mb;
    if (ra.seed != rb.seed) return ra.seed < rb.seed;
    if (ra.skill != rb.skill) return ra.skill < rb.skill;
    if (a.level != b.level) return a.level < b.level;
    return a.score < b.score;
}

// Enters the run at `index` into the list of hardest levels, cuts the list back to kHardestShown
// and frees the scripts of runs no longer in it. The list holds pairs of run index and level
// index, so `runs` may grow between calls, but its elements must keep their places and levels. Add
// a run once only, or its levels stand in the list twice.
void HardestRuns::add(std::vector<RunRecord>& runs, size_t index) {
    auto before = [&](const std::pair<size_t, size_t>& x, const std::pair<size_t, size_t>& y) {
        return harder(runs[x.first], runs[x.first].levelList[x.second], runs[y.first],
                      runs[y.first].levelList[y.second]);
    };
    // The script is freed further down through `runs`, not through this reference, which is why
    // `runs` is not const.
    const RunRecord& r = runs[index];
    for (size_t l = 0; l < r.levelList.size(); ++l)
        if (hardestCandidate(r.levelList[l])) top_.push_back({index, l});
    std::sort(top_.begin(), top_.end(), before);
    // Runs that may have lost their last place in the list; the same run can appear more than
    // once, which does no harm.
    std::vector<size_t> dropped;
    while (top_.size() > kHardestShown) {
        dropped.push_back(top_.back().first);
        top_.pop_back();
    }
    // The new run is checked too: it may have had no candidate level, and then it was not in the
    // list to fall out of it.
    dropped.push_back(index);
    for (size_t d : dropped) {
        bool kept = false;
        // A run can lose one level from the list and still hold another place, so its script goes
        // only when no entry points to the run.
        for (const auto& t : top_) kept |= t.first == d;
        // Swapping with a temporary gives the memory back at once; clear() would empty the string
        // but may keep its buffer.
        if (!kept) std::string().swap(runs[d].script);
    }
}

// Counts everything from in.runs, one pass over the runs for each skill. A run whose skill is not
// in in.skills adds nothing to the skill, step, survival and throughput figures; only the list of
// hardest levels goes through the runs without asking for the skill.
json figures(const ReportInput& in) {
    json f;
    f["options"] = {{"runsPerSkill", 0},
                    {"skills", in.skills},
                    {"data", in.dataFile.empty() ? "shipped" : in.dataFile},
                    {"seed", in.seed},
                    {"levels", in.maxLevels},
                    {"startScore", in.startScore},
                    {"jobs", in.jobs}};

    // Step names in list order, the first level before them.
    std::vector<std::string> stepNames{kFirstLevel};
    // An array, so the steps keep their order from the list. The per-skill parts are JSON objects,
    // which this library keeps sorted by key.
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
        // Stays at 1 for a skill without runs, which then still gets a colour.
        double level = 1;
        std::map<std::string, int> ends;
        for (const RunRecord& r : in.runs) {
            if (r.skill != skill) continue;
            ++runs;
            // Runs of one skill are taken to share one level; the last one read stands.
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
            for (const LevelRecord& l : r.levelList) impossible += l.impossible;
            if (!r.problem.empty())
                problems.push_back({{"skill", skill},
                                    {"seed", r.seed},
                                    {"problem", r.problem},
                                    {"score", r.score},
                                    {"levels", r.levels}});
        }
        runsAll += runs;
        // Set anew for each skill, so the last skill's count remains. It speaks for all of them as
        // long as each played the same number of runs.
        f["options"]["runsPerSkill"] = runs;
        double throwSum = 0;
        for (double t : throws) throwSum += t;
        skillsJson[skill] = {{"level", level},
                             {"color", skillColor(level)},
                             {"runs", runs},
                             {"throws", throwSum},
                             {"continues", continues},
                             {"ends", ends},
                             {"impossibleLevels", impossible},
                             {"score", spread(scores)},
                             {"levels", spread(levels)},
                             {"scoresBeforeFirstLoss", spread(before)},
                             {"scores", scores}};
        // Added next to the median and percentiles. The empty case is handled apart because
        // max_element would return end(), which must not be read.
        skillsJson[skill]["score"]["max"] =
            scores.empty() ? 0.0 : *std::max_element(scores.begin(), scores.end());
    }

    // Survival: the share of runs that scored at least n levels.
    json survival = json::object();
    // A run that scored three levels counts at 0, 1, 2 and 3. With two runs, of one level and of
    // three, the curve is 1, 1, 0.5, 0.5. The curves share the length maxLevel + 1, so a skill
    // whose runs ended earlier goes on at 0, and a skill without runs is 0 throughout.
    for (const std::string& skill : in.skills) {
        std::vector<int> reached(static_cast<size_t>(maxLevel) + 2, 0);
        int runs = 0;
        for (const RunRecord& r : in.runs) {
            if (r.skill != skill) continue;
            ++runs;
            for (int n = 0; n <= r.levels && n <= maxLevel; ++n) ++reached[static_cast<size_t>(n)];
        }
        json curve = json::array();
        for (int n = 0; n <= maxLevel; ++n)
            curve.push_back(runs ? static_cast<double>(reached[static_cast<size_t>(n)]) / runs : 0);
        survival[skill] = curve;
    }

    // Per step and skill.
    for (json& step : stepsJson) {
        // Levels are matched to steps by this name alone, so step names need to be distinct: two
        // steps of the same name would both show the figures of both.
        const std::string name = step["name"];
        json per = json::object();
        for (const std::string& skill : in.skills) {
            int met = 0, scored = 0, tries = 0, impossible = 0;
            std::vector<double> triesToScore;
            std::map<std::string, int> misses;
            // Starts each known cause at 0, so that it appears in the JSON even when nobody missed
            // that way.
            for (const char* c : kCauses) misses[c] = 0;
            for (const RunRecord& r : in.runs) {
                if (r.skill != skill) continue;
                for (const LevelRecord& l : r.levelList) {
                    // A level that came up but saw no throw does not count as met, which keeps the
                    // number of levels in step with the number of throws.
                    if (stepOf(l) != name || l.tries == 0) continue;
                    ++met;
                    tries += l.tries;
                    impossible += l.impossible;
                    if (l.scored) {
                        ++scored;
                        // Only levels that were scored enter the median; the throws spent on the
                        // others show in the success rate instead.
                        triesToScore.push_back(l.tries);
                    }
                    for (const auto& [cause, n] : l.misses) misses[cause] += n;
                }
            }
            // The success rate divides levels scored by throws, not by levels met: 8 levels scored
            // with 20 throws give 0.4. Without a throw it is 0.
            per[skill] = {{"levels", met},
                          {"throws", tries},
                          {"scored", scored},
                          {"successRate", tries ? static_cast<double>(scored) / tries : 0.0},
                          {"medianTries", median(triesToScore)},
                          {"impossible", impossible},
                          {"misses", misses}};
        }
        step["skills"] = per;
    }

    // The hardest levels.
    struct Row {
        const RunRecord* run;
        const LevelRecord* level;
    };
    std::vector<Row> rows;
    for (const RunRecord& r : in.runs)
        for (const LevelRecord& l : r.levelList)
            if (hardestCandidate(l)) rows.push_back({&r, &l});
    // The same order as in HardestRuns::add(), so if the runs all went through it, the rows at the
    // top belong to runs that still have their script.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return harder(*a.run, *a.level, *b.run, *b.level);
    });
    json hardest = json::array();
    for (const Row& row : rows) {
        if (hardest.size() >= kHardestShown) break;
        // A path relative to the report folder, used both to write the file and in the command
        // shown for it. Skill, seed and level together must be unique: skill "pro", seed 7, level
        // 12 gives replays/pro-seed7-level12.txt.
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

    f["skills"] = skillsJson;
    f["steps"] = stepsJson;
    f["survival"] = survival;
    f["hardest"] = hardest;
    f["problems"] = problems;
    // Game time is counted at 60 frames a second, so 3600 frames are 60 s of play however long
    // they took to run. The two rates are 0 when no running time was measured, to avoid dividing
    // by 0.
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
    // Read as unsigned char, because bytes of UTF-8 text from 0x80 up would be negative in a
    // signed char and pass for control characters.
    for (unsigned char c : t)
        if (c < 0x20 || c == 0x7f) {
            // Lets the JSON writer do the escaping, then cuts off the quotes it puts around the
            // text; a line break comes out as a backslash and an n. Backslashes and quotes in such
            // a text are escaped as well. The replace handler puts a substitute for invalid UTF-8,
            // where the default would throw.
            std::string q = json(t).dump(-1, ' ', false, json::error_handler_t::replace);
            return q.substr(1, q.size() - 2);
        }
    return t;
}

// Columns as wide as their widest cell, two spaces apart; the first to the left.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows,
                const std::vector<size_t>& least) {
    // `least` gives the smallest widths, and rows may have more cells than it has entries. The
    // first pass over the rows settles the widths, the second prints.
    std::vector<size_t> width = least;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (c >= width.size()) width.push_back(0);
            // The gap is part of the width: a first cell of 14 characters in a column of at least
            // 12 widens it to 15.
            width[c] = std::max(width[c], row[c].size() + (c ? 2 : 1));
        }
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            // Cannot wrap below zero, since the first pass made each column wider than its widest
            // cell.
            const std::string pad(width[c] - row[c].size(), ' ');
            out << (c ? pad + row[c] : row[c] + pad);
        }
        out << "\n";
    }
}

}  // namespace

// Expects the full result of figures(): looking up an absent key in a const json object is
// undefined, so a key renamed there must be renamed here too.
void printSummary(const json& f, std::ostream& out) {
    const json& skills = f["skills"];
    // Numbers can be streamed as json values, but a json string would print with its quotes, hence
    // the get<std::string>() for texts.
    out << "Runs per skill: " << f["options"]["runsPerSkill"]
        << ", data: " << oneLine(f["options"]["data"].get<std::string>()) << ", seeds "
        << f["options"]["seed"] << " on, levels at most " << f["options"]["levels"] << "\n\n";
    std::vector<std::vector<std::string>> rows = {
        {"skill", "runs", "score", "score p90", "levels", "before loss", "throws", "impossible"}};
    for (auto it = skills.begin(); it != skills.end(); ++it) {
        const json& s = it.value();
        rows.push_back({it.key(), std::to_string(s["runs"].get<int>()),
                        fixed(s["score"]["median"], 1), fixed(s["score"]["p90"], 1),
                        fixed(s["levels"]["median"], 1),
                        fixed(s["scoresBeforeFirstLoss"]["median"], 1), fixed(s["throws"], 0),
                        std::to_string(s["impossibleLevels"].get<int>())});
    }
    printTable(out, rows, {12, 8, 10, 12, 9, 15, 9, 12});
    out << "(medians; before loss: scoring throws before the first loss menu)\n\n";
    // The heading and the rows below walk the same `skills` object in key order, and that is what
    // keeps each cell under its skill.
    rows = {{"step"}};
    for (auto it = skills.begin(); it != skills.end(); ++it)
        rows[0].push_back(it.key() + " lvls/rate/tries");
    for (const json& step : f["steps"]) {
        // Cut after the escaping, which can lengthen a name, so the cell is at most 30 bytes.
        rows.push_back({oneLine(step["name"].get<std::string>()).substr(0, 30)});
        for (auto it = skills.begin(); it != skills.end(); ++it) {
            const json& p = step["skills"][it.key()];
            rows.back().push_back(std::to_string(p["levels"].get<int>()) + " / " +
                                  fixed(100 * p["successRate"].get<double>(), 1) + "% / " +
                                  fixed(p["medianTries"], 1));
        }
    }
    std::vector<size_t> least = {16};
    // Keeps 16 for the step column and gives each skill column at least 26.
    least.resize(rows[0].size(), 26);
    printTable(out, rows, least);
    const json& t = f["throughput"];
    out << "\n"
        << t["runs"].get<int>() << " runs, " << t["throws"].get<long>() << " throws, "
        << fixed(t["gameSeconds"], 0) << " s of play in " << fixed(t["seconds"], 1) << " s on "
        << f["options"]["jobs"].get<int>() << " processes: " << fixed(t["runsPerSecond"], 1)
        << " runs/s, " << fixed(t["throwsPerSecond"], 0) << " throws/s\n";
    if (f["problems"].empty()) {
        out << "No run crashed, hung or stranded the player.\n";
    } else {
        out << f["problems"].size() << " problem(s):\n";
        int shown = 0;
        for (const json& p : f["problems"]) {
            // At most five are spelled out; the line above gives the full number.
            if (++shown > 5) break;
            out << "  " << p["skill"].get<std::string>() << " seed " << p["seed"] << ": "
                << oneLine(p["problem"].get<std::string>()) << "\n";
        }
    }
}

namespace {

// ---------------- plots ----------------

struct Series {
    // legend() reads only the name and colour. The values are matched by position: to the groups
    // in groupedBars(), to 0, 1, 2 and so on along the x axis in lines().
    std::string name, color;
    std::vector<double> values;
};

// The size of a plot and its margins left, right, top and bottom. They leave 640 - 56 - 16 = 568
// by 300 - 50 - 56 = 194 for the drawing; title and legend stand in the top margin, labels in the
// bottom one. Axis, bars and lines are placed from the same constants, so they stay aligned when
// one changes.
constexpr int kW = 640, kH = 300, kL = 56, kR = 16, kT = 50, kB = 56;

// Leaves the svg element open: the caller adds its content and closes it. plotSheet() relies on
// the text beginning with the bare tag name, so nothing may be put before it.
std::string svgOpen(const std::string& title) {
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << kW << " " << kH
      << "\" width=\"" << kW << "\" height=\"" << kH << "\" font-family=\"sans-serif\""
      << " font-size=\"11\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>"
      << "<text x=\"" << kL << "\" y=\"20\" font-size=\"14\" font-weight=\"bold\">" << escape(title)
      << "</text>";
    return s.str();
}

// Left to right, under the title unless placed elsewhere: `top` is the swatches' top edge.
std::string legend(const std::vector<Series>& series, int top = 29, int gap = 24) {
    std::ostringstream s;
    int x = kL;
    for (const Series& se : series) {
        s << "<rect x=\"" << x << "\" y=\"" << top << "\" width=\"10\" height=\"10\" fill=\""
          << se.color << "\"/><text x=\"" << x + 13 << "\" y=\"" << top + 9 << "\">"
          << escape(se.name) << "</text>";
        // The text is not measured; 7 units a character is the estimate. "short" takes 24 + 7 * 5
        // = 59 up to the next swatch.
        x += gap + 7 * static_cast<int>(se.name.size());
    }
    return s.str();
}

// Bars in groups along the x axis: where each group's k-th bar stands, and the group's label.
struct BarLayout {
    // The width of a group and of a bar. `gw` must be declared first, since members are
    // initialised in that order and `bw` is computed from it. The bars share 80 % of their group;
    // counts of 0 are raised to 1 to keep the divisions defined.
    double gw, bw;
    BarLayout(size_t groups, size_t series)
        : gw((kW - kL - kR) / static_cast<double>(std::max<size_t>(1, groups))),
          bw(gw * 0.8 / static_cast<double>(std::max<size_t>(1, series))) {}
    // A tenth of the group stays free before its first bar. With 4 groups of 2 bars, gw is 142 and
    // bw 56.8, so left(1, 1) is 56 + 142 + 14.2 + 56.8 = 269.
    double left(size_t g, size_t k) const {
        double gx = kL + gw * static_cast<double>(g);
        return gx + gw * 0.1 + bw * static_cast<double>(k);
    }
    std::string label(size_t g, const std::string& text) const {
        std::ostringstream s;
        s << "<text x=\"" << fixed(kL + gw * static_cast<double>(g) + gw / 2, 1) << "\" y=\""
          << kH - kB + 16 << "\" text-anchor=\"middle\">" << escape(text) << "</text>";
        return s.str();
    }
    // One bar, its hover text `title` already escaped.
    std::string bar(double x, double y, double h, const std::string& color,
                    const std::string& title) const {
        // SVG counts y downwards, so y is the bar's top edge and h reaches down from it. The bar
        // is drawn one unit narrower than its place, which leaves a gap to the next.
        std::ostringstream s;
        s << "<rect x=\"" << fixed(x, 1) << "\" y=\"" << fixed(y, 1) << "\" width=\""
          << fixed(bw - 1, 1) << "\" height=\"" << fixed(h, 1) << "\" fill=\"" << color
          << "\"><title>" << title << "</title></rect>";
        return s.str();
    }
};

// The y axis from 0 to top, with a few labelled lines.
std::string yAxis(double top, bool percent) {
    std::ostringstream s;
    const int plotH = kH - kT - kB;
    for (int i = 0; i <= 4; ++i) {
        double v = top * i / 4;
        // Multiplies before dividing, in whole units: the quarter line is at 300 - 56 - 48 = 196,
        // and the last one lands exactly on the top margin at 50.
        int y = kH - kB - plotH * i / 4;
        s << "<line x1=\"" << kL << "\" x2=\"" << kW - kR << "\" y1=\"" << y << "\" y2=\"" << y
          << "\" stroke=\"#ddd\"/><text x=\"" << kL - 6 << "\" y=\"" << y + 4
          << "\" text-anchor=\"end\">"
          << (percent ? fixed(100 * v, 0) + "%" : fixed(v, v < 10 && top < 10 ? 1 : 0))
          << "</text>";
    }
    return s.str();
}

// Rounds up to 1, 2, 2.5, 5 or 10 times a power of ten: 23 gives 25, 37 gives 50, 0.13 gives 0.2.
// Zero, negative values and NaN give 1, so callers can divide by the result.
double niceTop(double v) {
    if (!(v > 0)) return 1;
    double p = std::pow(10, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= v) return m * p;
    // Reached only if rounding in the logarithm leaves even ten times p below v.
    return 10 * p;
}

std::string groupedBars(const std::string& title, const std::vector<std::string>& groups,
                        const std::vector<Series>& series, bool percent) {
    double top = 0;
    for (const Series& s : series)
        for (double v : s.values) top = std::max(top, v);
    // Shares run from 0 to 1. Their axis ends at 100 % at most and at 5 % at least, so tiny shares
    // do not fill the plot: a largest share of 0.005 is drawn against 0.05, one of 0.6 against 1.
    top = percent ? std::max(0.05, std::min(1.0, niceTop(top))) : niceTop(top);
    std::ostringstream s;
    s << svgOpen(title) << legend(series) << yAxis(top, percent);
    const double plotH = kH - kT - kB;
    const BarLayout layout(groups.size(), series.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t k = 0; k < series.size(); ++k) {
            // A series with fewer values than there are groups counts as 0 in the rest.
            double v = g < series[k].values.size() ? series[k].values[g] : 0;
            double h = top > 0 ? plotH * v / top : 0;
            s << layout.bar(layout.left(g, k), kH - kB - h, h, series[k].color,
                            escape(series[k].name) + ", " + escape(groups[g]) + ": " +
                                (percent ? fixed(100 * v, 1) + "%" : fixed(v, 1)));
        }
        s << layout.label(g, groups[g]);
    }
    s << "</svg>";
    return s.str();
}

std::string lines(const std::string& title, const std::string& xLabel,
                  const std::vector<Series>& series, bool percent) {
    size_t n = 0;
    double top = 0;
    for (const Series& s : series) {
        n = std::max(n, s.values.size());
        for (double v : s.values) top = std::max(top, v);
    }
    // Shares are drawn against the full 0 to 100 %, unlike in groupedBars(), where the axis
    // shrinks to the data.
    top = percent ? 1.0 : niceTop(top);
    std::ostringstream s;
    s << svgOpen(title) << legend(series) << yAxis(top, percent);
    const double plotW = kW - kL - kR, plotH = kH - kT - kB;
    // The longest series spans the whole width and shorter ones stop early. A single point would
    // divide by n - 1 = 0, so it takes the full width as its step and stands at the left edge.
    const double dx = n > 1 ? plotW / static_cast<double>(n - 1) : plotW;
    for (const Series& se : series) {
        s << "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" << se.color << "\" points=\"";
        for (size_t i = 0; i < se.values.size(); ++i)
            s << fixed(kL + dx * static_cast<double>(i), 1) << ","
              << fixed(kH - kB - plotH * se.values[i] / top, 1) << " ";
        s << "\"/>";
    }
    // Keeps the labels to about ten: 45 points are labelled at every fourth, 0 to 44, and fewer
    // than 20 at each one.
    size_t every = std::max<size_t>(1, n / 10);
    for (size_t i = 0; i < n; i += every)
        s << "<text x=\"" << fixed(kL + dx * static_cast<double>(i), 1) << "\" y=\"" << kH - kB + 16
          << "\" text-anchor=\"middle\">" << i << "</text>";
    s << "<text x=\"" << kL + plotW / 2 << "\" y=\"" << kH - 14 << "\" text-anchor=\"middle\">"
      << escape(xLabel) << "</text></svg>";
    return s.str();
}

// The causes of misses as shares of each step's misses, one stacked bar per step and skill.
std::string causeBars(const json& f, const std::vector<std::string>& skills) {
    std::ostringstream s;
    std::vector<Series> legendSeries;
    for (const char* c : kCauses) legendSeries.push_back({c, kCauseColors.at(c), {}});
    // The legend is taken up by the causes, so the title names the skills, in the order of the
    // bars within a group.
    s << svgOpen("Causes of misses, per step (bars: " +
                 [&] {
                     std::string t;
                     for (size_t i = 0; i < skills.size(); ++i) t += (i ? ", " : "") + skills[i];
                     return t;
                 }() +
                 ")")
      << yAxis(1.0, true);
    // Moves the legend into the bottom margin: its swatches start at 300 - 22 = 278, under the
    // step labels at 260.
    s << "<g transform=\"translate(0," << kH - 22 << ")\">" << legend(legendSeries, 0, 20)
      << "</g>";
    const json& steps = f["steps"];
    const double plotH = kH - kT - kB;
    const BarLayout layout(steps.size(), skills.size());
    for (size_t g = 0; g < steps.size(); ++g) {
        for (size_t k = 0; k < skills.size(); ++k) {
            const json& m = steps[g]["skills"][skills[k]]["misses"];
            // Adds up only the causes in kCauses, so the shares drawn sum to 1. Without a miss the
            // shares are 0 and no bar is drawn.
            double total = 0;
            for (const char* c : kCauses) total += m.value(c, 0);
            // Starts on the base line and climbs by each bar's height, so the bars stack. Three
            // misses at the guard and one at the wall give 145.5 and 48.5 of the 194 units.
            double y = kH - kB;
            double bx = layout.left(g, k);
            for (const char* c : kCauses) {
                double share = total > 0 ? m.value(c, 0) / total : 0;
                double h = plotH * share;
                y -= h;
                if (h <= 0) continue;
                s << layout.bar(bx, y, h, kCauseColors.at(c),
                                escape(skills[k]) + ", " + c + ": " + fixed(100 * share, 1) + "%");
            }
        }
        s << layout.label(g, steps[g]["name"].get<std::string>());
    }
    s << "</svg>";
    return s.str();
}

// One histogram per skill, each over its own range of scores.
std::string scoreHistogram(const json& f, const std::string& skill) {
    const json& sk = f["skills"][skill];
    double top = 0;
    for (double v : sk["scores"]) top = std::max(top, v);
    // The range ends at a round number, at least 10: a best score of 370 gives 500, so the 20 bins
    // are 25 points wide.
    top = niceTop(std::max(top, 10.0));
    const int bins = 20;
    std::vector<std::string> groups;
    for (int b = 0; b < bins; ++b)
        groups.push_back(b % 5 == 0 ? fixed(top * b / bins, 0) : std::string());
    Series series{skill, sk["color"], std::vector<double>(bins, 0)};
    double n = 0;
    for (double v : sk["scores"]) {
        // With a range of 500, a score of 370 falls into bin 14 (14.8 cut down). A score equal to
        // the top would give 20, one past the end, and is put into the last bin.
        int b = std::min(bins - 1, static_cast<int>(v / top * bins));
        series.values[static_cast<size_t>(b)] += 1;
        ++n;
    }
    // Counts become shares of the skill's runs, which is what the percent axis of groupedBars()
    // expects.
    for (double& v : series.values) v = n > 0 ? v / n : 0;
    return groupedBars("Score distribution, " + skill + " (share of runs; bins of " +
                           fixed(top / bins, 0) + " points, median " +
                           fixed(sk["score"]["median"], 1) + ")",
                       groups, {series}, true);
}

// Every plot on one sheet, two a row: a picture of the report for a page that links it.
std::string plotSheet(const std::vector<std::string>& plots) {
    // Rounds up, so 7 plots take 4 rows.
    const int rows = static_cast<int>((plots.size() + 1) / 2);
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << 2 * kW + 12 << " "
        << rows * (kH + 12) << "\" width=\"" << 2 * kW + 12 << "\" height=\"" << rows * (kH + 12)
        << "\"><rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    for (size_t i = 0; i < plots.size(); ++i) {
        // A plot begins with the four characters that open its svg element. They are dropped with
        // substr(4) and written anew with x and y, so the rest of the plot's own attributes follow
        // on.
        const std::string& p = plots[i];
        // The nested plot keeps its own frame, placed by x and y.
        out << "<svg x=\"" << (i % 2) * (kW + 12) << "\" y=\"" << (i / 2) * (kH + 12) << "\""
            << p.substr(4) << "\n";
    }
    out << "</svg>\n";
    return out.str();
}

// The CSV files, by name.
std::vector<std::pair<std::string, std::string>> csvs(const json& f,
                                                      const std::vector<RunRecord>& runs) {
    std::ostringstream steps;
    steps << "step,start_from,skill,levels,throws,scored,success_rate,median_tries,impossible";
    // The cause columns of the heading and of the rows both follow kCauses, here and in the loop
    // below, so they cannot drift apart.
    for (const char* c : kCauses) steps << "," << c;
    steps << "\n";
    for (const json& st : f["steps"])
        for (auto it = st["skills"].begin(); it != st["skills"].end(); ++it) {
            const json& p = it.value();
            // Texts convert to std::string for csvField(); streamed as json they would carry JSON
            // quotes. Numbers are streamed as they are.
            steps << csvField(st["name"]) << "," << st["startFrom"] << "," << csvField(it.key())
                  << "," << p["levels"] << "," << p["throws"] << "," << p["scored"] << ","
                  << fixed(p["successRate"], 4) << "," << p["medianTries"] << ","
                  << p["impossible"];
            for (const char* c : kCauses) steps << "," << p["misses"].value(c, 0);
            steps << "\n";
        }
    std::ostringstream rs;
    rs << "skill,seed,start_score,score,levels,throws,scores_before_first_loss,continues,end,"
          "problem\n";
    // Taken from the records themselves, one row a run, because the figures keep no row for each
    // run.
    for (const RunRecord& r : runs)
        rs << csvField(r.skill) << "," << r.seed << "," << r.startScore << "," << r.score << ","
           << r.levels << "," << r.throws << "," << r.scoresBeforeFirstLoss << "," << r.continues
           << "," << csvField(r.end) << "," << csvField(r.problem) << "\n";
    std::ostringstream sv;
    sv << "level";
    for (auto it = f["survival"].begin(); it != f["survival"].end(); ++it)
        sv << "," << csvField(it.key());
    sv << "\n";
    // The longest curve sets the number of rows, and a shorter one would leave its cells blank.
    size_t n = 0;
    for (auto it = f["survival"].begin(); it != f["survival"].end(); ++it)
        n = std::max(n, it.value().size());
    for (size_t i = 0; i < n; ++i) {
        sv << i;
        for (auto it = f["survival"].begin(); it != f["survival"].end(); ++it)
            sv << "," << (i < it.value().size() ? fixed(it.value()[i], 4) : "");
        sv << "\n";
    }
    std::ostringstream hd;
    hd << "skill,seed,level,score,step,tries,scored,impossible,replay\n";
    for (const json& h : f["hardest"])
        hd << csvField(h["skill"]) << "," << h["seed"] << "," << h["level"] << "," << h["score"]
           << "," << csvField(h["step"]) << "," << h["tries"] << "," << h["scored"] << ","
           << h["impossible"] << "," << csvField(h["replay"]) << "\n";
    return {{"steps.csv", steps.str()},
            {"runs.csv", rs.str()},
            {"survival.csv", sv.str()},
            {"hardest.csv", hd.str()}};
}

// The program's path is relative, so the command is meant to be run from the folder that holds
// build. Data file and start score appear only when they differ from the defaults, an empty name
// and 0.
std::string replayCommand(const ReportInput& in, const json& h, const std::string& dir) {
    std::string cmd =
        "build/ringshot --headless --seed " + std::to_string(h["seed"].get<uint64_t>());
    if (!in.dataFile.empty()) cmd += " --data " + shellWord(in.dataFile);
    if (h["startScore"].get<int>() > 0)
        cmd += " --start-score " + std::to_string(h["startScore"].get<int>());
    return cmd + " --replay " + shellWord(dir + "/" + h["replay"].get<std::string>());
}

// Writes all of `text` to `path` and syncs it; false with `shown` and the reason in `error`.
bool writeWhole(const std::string& path, const std::string& shown, const std::string& text,
                std::string& error) {
    // O_TRUNC empties an existing file of that name; O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    size_t at = 0;
    while (ok && at < text.size()) {
        // write() may take less than it was given, so the loop goes on from `at` until the whole
        // text is out.
        ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        // Interrupted by a signal before anything was written: try the same piece again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so one is supplied here; otherwise the message would
            // give a stale reason.
            if (n == 0) errno = ENOSPC;
            ok = false;
        } else {
            at += static_cast<size_t>(n);
        }
    }
    // EINVAL means that this kind of file cannot be synced, which is not counted as a failure.
    // Other errors are, as the data may not have reached the disk.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false;
    const int writeErrno = errno;
    // A descriptor that was opened is closed on each path. If all went well so far, a failing
    // close() is the error and its errno stands; otherwise the first error is put back, since
    // close() may have overwritten it.
    if (fd >= 0 && ::close(fd) != 0 && ok)
        ok = false;
    else if (!ok)
        errno = writeErrno;
    if (!ok) {
        // The reason is read before unlink(), which can change errno. A half-written file is not
        // left behind.
        error = "cannot write " + shown + ": " + std::strerror(errno);
        ::unlink(path.c_str());
    }
    return ok;
}

}  // namespace

// `f` must be figures() of this same `in`: the skills are looked up in `f` by the names in `in`,
// and the replays are cut from the scripts in `in`. On failure returns false with the reason in
// `error`.
bool writeReport(const std::string& dir, const ReportInput& in, const json& f, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (dir.empty()) {
        error = "--report needs a folder";
        return false;
    }
    fs::create_directories(dir, ec);
    if (!ec && !fs::is_directory(dir, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        error = "cannot make " + dir + ": " + ec.message();
        return false;
    }
    // Everything is written whole beside the report first.
    const std::string part = dir + "/.writing-" + std::to_string(::getpid());
    // Clears what an earlier process with the same id may have left. The folder lies inside the
    // report's own, so the later renames stay within one file system, which rename() needs.
    fs::remove_all(part, ec);
    fs::create_directories(fs::path(part) / "replays", ec);
    if (ec) {
        error = "cannot make " + part + ": " + ec.message();
        return false;
    }
    // The order counts: the moves at the end take the last entry to be index.html, so further
    // files must be added before the page.
    std::vector<std::pair<std::string, std::string>> files;  // name in DIR, content
    files.push_back({"report.json", f.dump(1) + "\n"});
    for (auto& csv : csvs(f, in.runs)) files.push_back(std::move(csv));

    // The replays of the hardest levels: each run's commands up to where the level came.
    for (const json& h : f["hardest"]) {
        for (const RunRecord& r : in.runs) {
            // Finds the run again by skill and seed, since the figures hold no index into the
            // runs.
            if (r.skill != h["skill"] || r.seed != h["seed"].get<uint64_t>()) continue;
            std::istringstream script(r.script);
            std::ostringstream out;
            // `at` is the number of script lines that come before the level: 2 copies the first
            // two. A shorter script simply ends the copy earlier.
            int line = 0, at = h["at"];
            for (std::string l; line < at && std::getline(script, l); ++line) out << l << "\n";
            // The step's name is the designer's text: quoted, so no line of it is a command.
            out << "# level " << h["level"] << " (score " << h["score"] << ", step "
                << json(h["step"].get<std::string>())
                       .dump(-1, ' ', false, json::error_handler_t::replace)
                << ") is up: look with `state`, or "
                << "throw\n";
            files.push_back({h["replay"].get<std::string>(), out.str()});
        }
    }

    std::vector<std::string> skills = in.skills;
    std::vector<std::string> stepNames;
    for (const json& s : f["steps"]) stepNames.push_back(s["name"]);
    // One series a skill with one value a step, in the order of f["steps"]. stepNames is filled in
    // the same order, so groupedBars() can pair names and values by position.
    auto perStep = [&](const char* key) {
        std::vector<Series> series;
        for (const std::string& k : skills) {
            Series s{k, f["skills"][k]["color"], {}};
            for (const json& st : f["steps"]) s.values.push_back(st["skills"][k][key]);
            series.push_back(std::move(s));
        }
        return series;
    };
    std::vector<Series> survival;
    for (const std::string& k : skills) {
        Series s{k, f["skills"][k]["color"], {}};
        for (double v : f["survival"][k]) s.values.push_back(v);
        survival.push_back(std::move(s));
    }

    // The page is built in memory. Names, step texts and problem texts pass through escape();
    // numbers are streamed straight from the figures.
    std::ostringstream h;
    h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      << "<title>Ringshot workbench</title><style>"
      << "body{font-family:sans-serif;max-width:1320px;margin:24px auto;color:#1b1f3b}"
      << ".plots{display:flex;flex-wrap:wrap;gap:12px}svg{border:1px solid #e4e6f0}"
      << "table{border-collapse:collapse;margin:12px 0}td,th{border:1px solid #d8dae6;"
      << "padding:3px 8px;text-align:right}th{background:#f2f3f9}td.l,th.l{text-align:left}"
      << "code{background:#f2f3f9;padding:1px 4px}</style></head><body>\n";
    const json& t = f["throughput"];
    h << "<h1>Ringshot workbench</h1><p>" << f["options"]["runsPerSkill"]
      << " runs per skill of the data <code>" << escape(f["options"]["data"]) << "</code>, seeds "
      << f["options"]["seed"] << " on, at most " << f["options"]["levels"] << " levels a run; "
      << t["throws"] << " throws in " << fixed(t["seconds"], 1) << " s on " << f["options"]["jobs"]
      << " processes (" << fixed(t["runsPerSecond"], 1) << " runs/s).</p>\n";
    std::vector<std::string> plots;
    for (const std::string& k : skills) plots.push_back(scoreHistogram(f, k));
    plots.push_back(lines("Survival: share of runs that scored at least this many levels", "levels",
                          survival, true));
    plots.push_back(groupedBars("Success rate per step (scoring throws / throws)", stepNames,
                                perStep("successRate"), true));
    plots.push_back(groupedBars("Levels met per step", stepNames, perStep("levels"), false));
    plots.push_back(groupedBars("Median throws to score a level, per step", stepNames,
                                perStep("medianTries"), false));
    plots.push_back(causeBars(f, skills));
    // The plots are put into the page itself, so it shows them without loading another file;
    // plots.svg holds the same ones on one sheet.
    h << "<div class=\"plots\">";
    for (const std::string& p : plots) h << p;
    h << "</div>\n";
    files.push_back({"plots.svg", plotSheet(plots)});

    h << "<h2>Skills</h2><table><tr><th class=\"l\">skill</th><th>runs</th><th>median score"
      << "</th><th>p10</th><th>p90</th><th>median levels</th><th>scores before the first loss"
      << " (median)</th><th>throws</th><th>continues</th><th>levels found impossible</th></tr>";
    // Rows follow in.skills here, while the terminal tables and steps.csv go by the sorted keys of
    // the JSON.
    for (const std::string& k : skills) {
        const json& s = f["skills"][k];
        h << "<tr><td class=\"l\">" << escape(k) << "</td><td>" << s["runs"] << "</td><td>"
          << fixed(s["score"]["median"], 1) << "</td><td>" << fixed(s["score"]["p10"], 1)
          << "</td><td>" << fixed(s["score"]["p90"], 1) << "</td><td>"
          << fixed(s["levels"]["median"], 1) << "</td><td>"
          << fixed(s["scoresBeforeFirstLoss"]["median"], 1) << "</td><td>" << s["throws"]
          << "</td><td>" << s["continues"] << "</td><td>" << s["impossibleLevels"] << "</td></tr>";
    }
    h << "</table>\n<h2>Steps</h2><table><tr><th class=\"l\">step</th><th>from</th>"
      << "<th class=\"l\">skill</th><th>levels met</th><th>throws</th><th>success rate</th>"
      << "<th>median tries</th><th>impossible</th>";
    // The headings use the same kCauses order as the cells further down.
    for (const char* c : kCauses) h << "<th>" << c << "</th>";
    h << "</tr>";
    for (const json& st : f["steps"])
        for (const std::string& k : skills) {
            const json& p = st["skills"][k];
            h << "<tr><td class=\"l\">" << escape(st["name"]) << "</td><td>" << st["startFrom"]
              << "</td><td class=\"l\">" << escape(k) << "</td><td>" << p["levels"] << "</td><td>"
              << p["throws"] << "</td><td>" << fixed(100 * p["successRate"].get<double>(), 1)
              << "%</td><td>" << fixed(p["medianTries"], 1) << "</td><td>" << p["impossible"]
              << "</td>";
            for (const char* c : kCauses) h << "<td>" << p["misses"].value(c, 0) << "</td>";
            h << "</tr>";
        }
    h << "</table>\n<h2>Hardest levels</h2><p>Each replay file holds the run's commands up to "
      << "the moment the level was up; the command plays it, and more commands can follow on "
      << "standard input.</p><table><tr><th class=\"l\">skill</th><th>seed</th><th>level</th>"
      << "<th>score</th><th class=\"l\">step</th><th>throws</th><th>scored</th>"
      << "<th>impossible</th><th class=\"l\">replay</th></tr>";
    // In the column for impossible levels, "yes" takes precedence; a level that is not marked so
    // but ended its run shows "run stuck" instead.
    for (const json& r : f["hardest"])
        h << "<tr><td class=\"l\">" << escape(r["skill"]) << "</td><td>" << r["seed"] << "</td><td>"
          << r["level"] << "</td><td>" << r["score"] << "</td><td class=\"l\">" << escape(r["step"])
          << "</td><td>" << r["tries"] << "</td><td>" << (r["scored"].get<bool>() ? "yes" : "no")
          << "</td><td>"
          << (r["impossible"].get<bool>() ? "yes"
              : r.value("stuck", false)   ? "run stuck"
                                          : "")
          << "</td><td class=\"l\"><code>" << escape(replayCommand(in, r, dir))
          << "</code></td></tr>";
    h << "</table>\n<h2>Problems</h2>";
    if (f["problems"].empty()) {
        h << "<p>No run crashed, hung or stranded the player.</p>";
    } else {
        h << "<table><tr><th class=\"l\">skill</th><th>seed</th><th class=\"l\">problem</th></tr>";
        for (const json& p : f["problems"])
            h << "<tr><td class=\"l\">" << escape(p["skill"]) << "</td><td>" << p["seed"]
              << "</td><td class=\"l\">" << escape(p["problem"]) << "</td></tr>";
        h << "</table>";
    }
    h << "<p>The same figures: <a href=\"report.json\">report.json</a>, "
      << "<a href=\"steps.csv\">steps.csv</a>, <a href=\"runs.csv\">runs.csv</a>, "
      << "<a href=\"survival.csv\">survival.csv</a>, <a href=\"hardest.csv\">hardest.csv</a>."
      << "</p></body></html>\n";
    files.push_back({"index.html", h.str()});

    // The first failure ends the writing, and until here nothing in the report folder itself has
    // been replaced.
    bool ok = true;
    for (const auto& [name, text] : files)
        if (!(ok = writeWhole(part + "/" + name, dir + "/" + name, text, error))) break;
    // Then moved in, the page last: an old page goes first, so what is there is never a page
    // over a report half old, half new.
    auto move = [&](const std::string& name) {
        // rename() puts the new file in place of an old one of that name in a single step, so a
        // reader sees one or the other whole.
        const std::string to = dir + "/" + name;
        if (::rename((part + "/" + name).c_str(), to.c_str()) == 0) return true;
        error = "cannot write " + to + ": " + std::strerror(errno);
        return false;
    };
    // ENOENT only means that there was no earlier page. Any other failure stops here, before a
    // file is moved.
    if (ok && ::unlink((dir + "/index.html").c_str()) != 0 && errno != ENOENT) {
        error = "cannot replace " + dir + "/index.html: " + std::strerror(errno);
        ok = false;
    }
    if (ok && !f["hardest"].empty()) {
        // An existing folder is no error, so replays of an earlier report under other names stay
        // beside the new ones. The second check catches something other than a folder at that
        // path.
        fs::create_directory(fs::path(dir) / "replays", ec);
        if (ec || !fs::is_directory(fs::path(dir) / "replays", ec)) {
            error =
                "cannot make " + dir + "/replays: " +
                (ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message());
            ok = false;
        }
    }
    // Moves all but the last entry and stops at the first failure, in which case the page is not
    // put in place.
    for (size_t i = 0; ok && i + 1 < files.size(); ++i) ok = move(files[i].first);
    if (ok) ok = move("index.html");
    // Runs after success and failure alike. Its error is not looked at, so a leftover folder does
    // not turn a finished report into a failed one.
    fs::remove_all(part, ec);
    return ok;
}

}  // namespace ringshot::bot
