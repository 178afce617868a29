/*
 * Writes a report folder: the figures as JSON and CSV files, replays of the hardest levels, a
 * sheet of plots and an HTML page over them. writeReport() expects `f` to be what figures() made
 * from the same `in`, as it looks up the skills of `in` in it without checks. It first collects
 * the contents in memory as pairs of name and text, then writes them into a working folder inside
 * the target through writeWhole(), and then renames them into place. index.html is last in that
 * list and last to be moved, so a page is there only when the files it links to are.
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
#include "workbench/ReportPlots.h"

namespace ringshot::bot {

using namespace report;

namespace {

// The CSV files, by name.
std::vector<std::pair<std::string, std::string>> csvs(const json& f,
                                                      const std::vector<RunRecord>& runs) {
    // Text goes through csvField(), while numbers are streamed straight from the JSON; a JSON
    // string streamed that way would bring its own quotes.
    std::ostringstream steps;
    steps << "step,start_from,skill,levels,throws,scored,success_rate,median_tries,impossible";
    for (const char* c : kCauses) steps << "," << c;
    steps << ",ended\n";
    for (const json& st : f["steps"])
        for (auto it = st["skills"].begin(); it != st["skills"].end(); ++it) {
            const json& p = it.value();
            steps << csvField(st["name"]) << "," << st["startFrom"] << "," << csvField(it.key())
                  << "," << p["levels"] << "," << p["throws"] << "," << p["scored"] << ","
                  << fixed(p["successRate"], 4) << "," << p["medianTries"] << ","
                  << p["impossible"];
            // Same order as the header loop over kCauses, or the counts would land under the wrong
            // cause. A cause with no entry reads as 0.
            for (const char* c : kCauses) steps << "," << p["misses"].value(c, 0);
            steps << "," << p.value("ended", 0) << "\n";
        }
    std::ostringstream rs;
    rs << "skill,seed,start_score,score,levels,throws,scores_before_first_loss,continues,end,"
          "problem\n";
    for (const RunRecord& r : runs)
        rs << csvField(r.skill) << "," << r.seed << "," << r.startScore << "," << r.score << ","
           << r.levels << "," << r.throws << "," << r.scoresBeforeFirstLoss << "," << r.continues
           << "," << csvField(r.end) << "," << csvField(r.problem) << "\n";
    std::ostringstream sv;
    sv << "level";
    for (auto it = f["survival"].begin(); it != f["survival"].end(); ++it)
        sv << "," << csvField(it.key());
    sv << "\n";
    // The longest curve sets the number of rows, and a shorter one leaves its cells blank. Row i
    // is the share of runs that scored at least i levels, so row 0 is 1 for a skill that has runs.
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

// A command that runs as printed from any folder: every path in it absolute.
std::string replayCommand(const ReportInput& in, const json& h, const std::string& dir) {
    namespace fs = std::filesystem;
    // Resolves against the folder this process runs in and tidies the path as text only, so the
    // file need not exist yet: from /work, "a/../out" becomes /work/out. If that fails, the path
    // is used as given.
    auto absolute = [](const std::string& path) {
        std::error_code ec;
        fs::path p = fs::absolute(path, ec);
        return ec ? path : p.lexically_normal().string();
    };
    // Without a known program path the bare name is left for the shell to find.
    const std::string program = in.program.empty() ? "ringshot" : absolute(in.program);
    std::string cmd =
        shellWord(program) + " --headless --seed " + std::to_string(h["seed"].get<uint64_t>());
    // The data file and start score are named only when the run did not use the defaults, so that
    // the replay begins from the same state as the run.
    if (!in.dataFile.empty()) cmd += " --data " + shellWord(absolute(in.dataFile));
    if (h["startScore"].get<int>() > 0)
        cmd += " --start-score " + std::to_string(h["startScore"].get<int>());
    // Names the place in `dir` where the replay ends up after the move, not the working folder.
    return cmd + " --replay " + shellWord(absolute(dir + "/" + h["replay"].get<std::string>()));
}

// Writes all of `text` to `path` and syncs it; false with `shown` and the reason in `error`.
bool writeWhole(const std::string& path, const std::string& shown, const std::string& text,
                std::string& error) {
    // The mode is what a new file gets before the umask; a file already there is emptied first.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    size_t at = 0;
    // write() may take fewer bytes than offered, so the loop goes on from `at` until the text is
    // out. A call broken off by a signal is simply tried again.
    while (ok && at < text.size()) {
        ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is chosen here to give the message below a
            // reason.
            if (n == 0) errno = ENOSPC;
            ok = false;
        } else {
            at += static_cast<size_t>(n);
        }
    }
    // EINVAL means the file is of a kind that cannot be synced, which is not counted as a failure.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false;
    // close() can change errno, so the reason for an earlier failure is saved and put back below.
    const int writeErrno = errno;
    // A failed close counts as a failed write when the rest went well, since some file systems
    // report a write error only then; errno is then the one from close().
    if (fd >= 0 && ::close(fd) != 0 && ok)
        ok = false;
    else if (!ok)
        errno = writeErrno;
    if (!ok) {
        // The message is built before the unlink, which could change errno.
        error = "cannot write " + shown + ": " + std::strerror(errno);
        ::unlink(path.c_str());
    }
    return ok;
}

}  // namespace

bool writeReport(const std::string& dir, const ReportInput& in, const json& f, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (dir.empty()) {
        error = "--report needs a folder";
        return false;
    }
    fs::create_directories(dir, ec);
    // A path that exists but is no folder may leave `ec` clear, so the error is set by hand.
    if (!ec && !fs::is_directory(dir, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        error = "cannot make " + dir + ": " + ec.message();
        return false;
    }
    // Everything is written whole beside the report first.
    const std::string part = dir + "/.writing-" + std::to_string(::getpid());
    // Clears what an earlier process with the same id may have left, so no stale file is mixed in.
    fs::remove_all(part, ec);
    fs::create_directories(fs::path(part) / "replays", ec);
    if (ec) {
        error = "cannot make " + part + ": " + ec.message();
        return false;
    }
    std::vector<std::pair<std::string, std::string>> files;  // name in DIR, content
    files.push_back({"report.json", f.dump(1) + "\n"});
    for (auto& csv : csvs(f, in.runs)) files.push_back(std::move(csv));

    // The replays of the hardest levels: each run's commands up to where the level came.
    for (const json& h : f["hardest"]) {
        for (const RunRecord& r : in.runs) {
            // Skill and seed together find the run that a hardest level came from.
            if (r.skill != h["skill"] || r.seed != h["seed"].get<uint64_t>()) continue;
            std::istringstream script(r.script);
            std::ostringstream out;
            int line = 0, at = h["at"];
            // Copies the first `at` lines of the script, or fewer if it ends sooner. The count is
            // tested before getline, so no line beyond it is read.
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
    // Gives one series per skill, with values in the order of f["steps"] and so of stepNames,
    // which label the groups of bars. `key` must be one that figures() writes for each step and
    // skill, because looking up a missing key in a const json is undefined.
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

    std::ostringstream h;
    h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      << "<title>Ringshot workbench</title><style>"
      << "body{font-family:sans-serif;max-width:1320px;margin:24px auto;padding:0 24px;"
      << "box-sizing:border-box;color:#1b1f3b}"
      << ".plots{display:flex;flex-wrap:wrap;gap:12px}svg{border:1px solid #e4e6f0;"
      << "max-width:100%;height:auto}.changes li{margin:4px 0}"
      << "table{border-collapse:collapse;margin:12px 0}td,th{border:1px solid #d8dae6;"
      << "padding:3px 8px;text-align:right}th{background:#f2f3f9}td.l,th.l{text-align:left}"
      << "code{background:#f2f3f9;padding:1px 4px}</style></head><body>\n";
    const json& t = f["throughput"];
    h << "<h1>Ringshot workbench</h1><p>";
    // With no bot runs there are no seeds or level limit worth telling, so just the data is named.
    if (in.botRuns > 0)
        h << f["options"]["runsPerSkill"] << " runs per bot skill of the data <code>"
          << escape(f["options"]["data"]) << "</code>, seeds " << f["options"]["seed"]
          << " on, at most " << f["options"]["levels"] << " levels a run";
    else
        h << "The data <code>" << escape(f["options"]["data"]) << "</code>";
    // A folder of recorded runs requires kPlayers to be among in.skills, or there is no entry to
    // read here. The link to "rejected" has its target further down under the same condition on
    // runsDir.
    if (!in.runsDir.empty())
        h << "; " << f["skills"][kPlayers]["runs"] << " recorded runs (players) from <code>"
          << escape(in.runsDir) << "</code>, each played again here"
          << (in.rejected.empty() ? std::string()
                                  : ", " + std::to_string(in.rejected.size()) +
                                        " not counted (<a href=\"#rejected\">below</a>)");
    h << "; " << t["throws"] << " throws in " << fixed(t["seconds"], 1) << " s on "
      << f["options"]["jobs"] << " processes (" << fixed(t["runsPerSecond"], 1)
      << " runs/s).</p>\n";
    // The key is there only when figures() had an old report to compare with.
    if (f.contains("changes")) {
        const json& c = f["changes"];
        h << "<h2>Since <code>" << escape(c["from"]) << "</code></h2><ul class=\"changes\">";
        for (const json& line : c["sentences"]) h << "<li>" << escape(line) << "</li>";
        h << "</ul><p>Only changes beyond noise: " << escape(c["rule"]) << ".</p>\n";
    }
    std::vector<std::string> plots;
    for (const std::string& k : skills) plots.push_back(scoreHistogram(f, k));
    plots.push_back(lines("Survival — share of runs that scored at least this many levels",
                          "levels", survival, true));
    plots.push_back(groupedBars("Success rate per step — scoring throws / throws", stepNames,
                                perStep("successRate"), true));
    plots.push_back(groupedBars("Levels met per step", stepNames, perStep("levels"), false));
    plots.push_back(
        groupedBars("Where runs end — runs lost (or left, or stuck) at a level of the step",
                    stepNames, perStep("ended"), false));
    plots.push_back(causeBars(f, skills));
    // The step is empty when none was asked for and there were no throws to choose one by; both
    // scatter plots are then left out.
    if (const std::string step = f["plot"]["step"]; !step.empty()) {
        // At most a few thousand dots: every n-th throw of the step, in order.
        std::vector<const ThrowPoint*> of;
        for (const ThrowPoint& p : in.throws)
            if (p.step == step) of.push_back(&p);
        // Division rounded up, so the dots stay within kPlottedThrows. If that were 2000, 4500
        // throws would give every = 3 and 1500 dots. The least value of 1 keeps the loop below
        // moving.
        const size_t every = std::max<size_t>(1, (of.size() + kPlottedThrows - 1) / kPlottedThrows);
        std::vector<ScatterPoint> at, pulls;
        for (size_t i = 0; i < of.size(); i += every) {
            at.push_back({of[i]->x, of[i]->y, of[i]->scored});
            // Turns the pull into polar form: a pull of (1, 1) is 45 degrees and about 1.41 long,
            // and one of (0, 1) is 90 degrees.
            const double len = std::hypot(of[i]->pullX, of[i]->pullY);
            const double deg = std::atan2(of[i]->pullY, of[i]->pullX) * 180 / 3.14159265358979;
            pulls.push_back({deg, len, of[i]->scored});
        }
        // Says in the title that dots were left out, so a thinned plot is not read as the full
        // number of throws.
        const std::string shown =
            every > 1 ? "; every " + std::to_string(every) + "th of " + std::to_string(of.size())
                      : "";
        plots.push_back(throwScatter("Release points, " + step +
                                         " — players' throws; where the finger let go, from "
                                         "the ring's centre" +
                                         shown,
                                     at, "x (world units)", "y"));
        plots.push_back(throwScatter("Pulls, " + step +
                                         " — players' throws; direction of the throw (90°: "
                                         "straight up) and length of the pull" +
                                         shown,
                                     pulls, "direction (degrees)", "pull (world units)", 0, 180));
    }
    h << "<div class=\"plots\">";
    for (const std::string& p : plots) h << p;
    h << "</div>\n";
    // The same drawings again as a file of their own, beside being set into the page.
    files.push_back({"plots.svg", plotSheet(plots)});

    h << "<h2>Skills</h2><table><tr><th class=\"l\">skill</th><th>runs</th><th>median score"
      << "</th><th>p10</th><th>p90</th><th>median levels</th><th>scores before the first loss"
      << " (median)</th><th>throws</th><th>continues</th><th>levels found impossible</th></tr>";
    // Follows the order of in.skills, as the plots do, not the sorted order of the JSON object.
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
      << "<th>runs ended here</th><th>impossible</th>";
    for (const char* c : kCauses) h << "<th>" << c << "</th>";
    h << "</tr>";
    for (const json& st : f["steps"])
        for (const std::string& k : skills) {
            // One row for each pair of step and skill; the cause cells below follow the kCauses
            // order of the header.
            const json& p = st["skills"][k];
            h << "<tr><td class=\"l\">" << escape(st["name"]) << "</td><td>" << st["startFrom"]
              << "</td><td class=\"l\">" << escape(k) << "</td><td>" << p["levels"] << "</td><td>"
              << p["throws"] << "</td><td>" << fixed(100 * p["successRate"].get<double>(), 1)
              << "%</td><td>" << p.value("ended", 0) << "</td><td>" << p["impossible"] << "</td>";
            for (const char* c : kCauses) h << "<td>" << p["misses"].value(c, 0) << "</td>";
            h << "</tr>";
        }
    h << "</table>\n<p>" << kImpossibleMeans
      << "</p>\n<h2>Hardest levels</h2><p>Each replay file holds the run's commands up to "
      << "the moment the level was up; the command plays it, and more commands can follow on "
      << "standard input.</p><table><tr><th class=\"l\">skill</th><th>seed</th><th>level</th>"
      << "<th>score</th><th class=\"l\">step</th><th>throws</th><th>scored</th>"
      << "<th>impossible</th><th class=\"l\">replay</th></tr>";
    // Already sorted hardest first and cut to length by figures(). A level both impossible and the
    // end of a stuck run is shown as impossible.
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
    // Shown even when nothing was rejected, so a reader learns that the whole folder was counted.
    if (!in.runsDir.empty()) {
        h << "<h2 id=\"rejected\">Recorded runs not counted</h2>";
        if (in.rejected.empty()) {
            h << "<p>Every replay of the folder played to its recorded end on this data.</p>";
        } else {
            h << "<p>A replay is counted only when it plays, on this data, to the end it "
              << "recorded.</p><table><tr><th class=\"l\">file</th><th class=\"l\">why</th>"
              << "</tr>";
            for (const auto& [file, why] : in.rejected)
                h << "<tr><td class=\"l\">" << escape(file) << "</td><td class=\"l\">"
                  << escape(why) << "</td></tr>";
            h << "</table>";
        }
    }
    h << "<p>The same figures: <a href=\"report.json\">report.json</a>, "
      << "<a href=\"steps.csv\">steps.csv</a>, <a href=\"runs.csv\">runs.csv</a>, "
      << "<a href=\"survival.csv\">survival.csv</a>, <a href=\"hardest.csv\">hardest.csv</a>."
      << "</p></body></html>\n";
    // Must stay the last entry: the loop that moves the files skips the last one, and index.html
    // is moved by name after it.
    files.push_back({"index.html", h.str()});

    // Until the whole list is written, nothing of an earlier report in `dir` is touched; the first
    // failure ends the loop and skips the moves. Errors name the final path, which is the one the
    // user knows.
    bool ok = true;
    for (const auto& [name, text] : files)
        if (!(ok = writeWhole(part + "/" + name, dir + "/" + name, text, error))) break;
    // Then moved in, the page last: an old page goes first, so what is there is never a page
    // over a report half old, half new.
    auto move = [&](const std::string& name) {
        const std::string to = dir + "/" + name;
        if (::rename((part + "/" + name).c_str(), to.c_str()) == 0) return true;
        error = "cannot write " + to + ": " + std::strerror(errno);
        return false;
    };
    // A missing page is no error, as with the first report in a folder.
    if (ok && ::unlink((dir + "/index.html").c_str()) != 0 && errno != ENOENT) {
        error = "cannot replace " + dir + "/index.html: " + std::strerror(errno);
        ok = false;
    }
    // Only replays live in a subfolder, so it is made just when there are some. An existing folder
    // is fine, but a file of that name is caught by the second test, which may leave `ec` clear
    // and so needs its own message.
    if (ok && !f["hardest"].empty()) {
        fs::create_directory(fs::path(dir) / "replays", ec);
        if (ec || !fs::is_directory(fs::path(dir) / "replays", ec)) {
            error =
                "cannot make " + dir + "/replays: " +
                (ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message());
            ok = false;
        }
    }
    // Stops at the first failed move. The folder then has no index.html, as the old page is
    // already gone and the new one not yet in.
    for (size_t i = 0; ok && i + 1 < files.size(); ++i) ok = move(files[i].first);
    if (ok) ok = move("index.html");
    // Runs after success and failure alike to take the working folder away. Its own error is
    // ignored, so the result still tells how the writing went.
    fs::remove_all(part, ec);
    return ok;
}

}  // namespace ringshot::bot
