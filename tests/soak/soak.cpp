// The soak: random command streams played on the game's headless command line, meant for the
// sanitizer build.
//
//   ringshot_soak [--binary FILE] [--seconds S | --minutes M] [--jobs N] [--commands N]
//                 [--seed N] [--out DIR] [--first K] [--session K] [--verbose]
//   ringshot_soak --script FILE [--seed N] [--screen WxH] [--daily DATE] [--binary FILE]
//                 [--out DIR]
//
// Session K starts `FILE --headless --seed S --screen WxH --settings F --trace [--offline]
// [--daily DATE]`, S (unless --seed) and WxH taken in turn from fixed lists, and plays a stream
// of commands drawn from a generator seeded with K that reads the game's state after every
// command: aimed and random throws (some left by a pause and a restart on their catch), presses
// held across other commands, runs, the back key, the buttons in reach, network and advertising
// switches, malformed lines. The sessions of one job share their settings file.
//
// A report is written for every session that crashes, ends with a sanitizer report or a
// non-zero status, stops answering (a hang), leaves the player stranded (no drag area and no
// menu or advertisement for a long stretch of running time), shows a position that is not a
// number, or fails a check a player would make (workbench/player_checks.h); each report holds the
// exact input to replay it. Exit status 0 when there was none.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "game/aim/FlightSketch.h"
#include "scene/GameScene.h"
#include "workbench/Sight.h"
#include "workbench/player_checks.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Plays random or scripted command streams on many game processes at once and writes a replayable
// report when one misbehaves. main turns the arguments into options, and Soak runs one thread per
// job; each thread draws session numbers from a shared counter until the time is up. A session
// starts the game as a child process, then alternates between asking Generator for a command,
// sending it with a request for the state, and checking that state against the one before.
// Generator keeps its own random engine and reads those same two states, so a command can depend
// on what the game shows. Sessions of a job run one after another because they share a settings
// file and the best score it must keep, while the counter and the totals are shared by all jobs
// under one mutex.
constexpr double kFrame = 1.0 / 60;
// Longer than any flight, glide or loss animation: past it, with no menu up and the drag area
// closed, the player has nothing left to do.
constexpr double kStrandedSeconds = 40;
// A command that has not answered by then is a hang (the longest runs take a second or two).
constexpr auto kAnswerTimeout = std::chrono::seconds(60);

// Session K takes seed K % 8 and screen (K / 8) % 8, so 64 sessions cover each pairing once.
// Adding or reordering entries here or in kScreens changes what a given session number plays.
const uint64_t kSeeds[] = {1, 2, 3, 7, 11, 42, 1234, 987654321};
const char* const kScreens[] = {"1080x1920", "720x1280",  "1080x2400", "600x1800",
                                "1536x2048", "1920x1080", "1800x600",  "90x160"};

// The shipped values the aimed throws need (the designer data the game loads), read as the
// bot reads them; a throw that misses because these drifted is still a throw.
ringshot::bot::Rules readTuning() {
    json data, animations;
    platform::DataIssues issues;
    ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues);
    return ringshot::bot::readRules(data);
}

// Gives the fallback for a missing key, a value that is not a number, and a `j` that is not an
// object, such as the null state before the first answer.
double num(const json& j, const char* key, double fallback = 0) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}
// A missing or non-boolean value reads as false, so a flag the state does not carry counts as not
// set.
bool flag(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

// Commands carry four decimals. The text made here is what is both sent and saved, so a replay
// sees the same rounded numbers.
std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

// Draws the next command from the latest states.
class Generator {
  public:
    Generator(uint64_t seed, const ringshot::bot::Rules& tuning) : rng_(seed), t_(tuning) {}

    std::string next(const json& s, const json& before) {
        const json& ball = s["ball"];
        const json& ui = s["ui"];
        const bool adUp = s["ads"].contains("onScreen") && !s["ads"]["onScreen"].is_null();
        const bool ready = flag(s, "dragArea") && !flag(s, "dragging") &&
                           !flag(ball, "simulated") && !flag(ball, "gliding") && !adUp &&
                           num(s["target"], "scale") > 0.99;
        const bool menu = flag(ui, "isPauseMenuShowed") || flag(ui, "isLossMenuShowed") ||
                          flag(ui, "isExitDialogShowed") || flag(ui, "isSettingMenuShowed") ||
                          flag(ui, "isStartMenuShowed");
        if (!plan_.empty()) {
            std::string c = plan_.front();
            plan_.erase(plan_.begin());
            return c;
        }
        // After a throw, now and then watch it frame by frame and leave the run the moment it
        // scores: a pause and a restart right on a catch.
        if (stalk_ > 0) {
            --stalk_;
            if (num(s, "score") != stalkScore_ || flag(ui, "isLossMenuShowed")) {
                stalk_ = 0;
                if (integer(0, 2) > 0) plan_.push_back("frames " + std::to_string(integer(0, 4)));
                plan_.push_back(chance(0.5) ? "key back" : "click PauseBtnClick");
                if (chance(0.5)) plan_.push_back("run " + fmt(uniform(0, 1.5)));
                plan_.push_back("click RestartBtnClick");
                return next(s, before);
            }
            if (!flag(ui, "isPauseMenuShowed")) return "frames " + std::to_string(integer(1, 3));
        }
        // The continue offer: sometimes the advertisement will not come.
        if (flag(ui, "countdown") && chance(0.15)) {
            plan_ = {chance(0.5) ? "ads show-fail on" : "ads fill off", "click ContinueBtnClick",
                     "run " + fmt(uniform(0, 1)),
                     chance(0.5) ? "ads show-fail off" : "ads fill on"};
            return next(s, before);
        }
        if (menu && chance(0.05)) return "key back";
        if (menu && sameScreen_ > 6 && chance(0.3)) return click(s);  // try what is in reach
        if (adUp && chance(0.5)) return chance(0.5) ? "ad close" : "ad reward";
        if (pressed_ && chance(0.3)) return move(s);
        double r = uniform(0, 1);
        if (ready && (r -= 0.25) < 0) {
            std::string c = aimed(s, before);
            if (c.rfind("drag", 0) == 0 && chance(0.3)) {
                stalk_ = 120;
                stalkScore_ = num(s, "score");
            }
            return c;
        }
        if ((r -= 0.08) < 0) return randomDrag(s);
        if ((r -= 0.06) < 0) return press(s);
        if ((r -= 0.04) < 0) return move(s);
        if ((r -= 0.05) < 0) {
            pressed_ = false;
            return "release";
        }
        if ((r -= 0.18) < 0) return "run " + fmt(uniform(0, 2));
        if ((r -= 0.03) < 0) return "run " + fmt(uniform(2, 12));
        if ((r -= 0.05) < 0) return "frames " + std::to_string(integer(0, 4));
        if ((r -= 0.04) < 0) return "key back";
        if ((r -= 0.12) < 0) return click(s);
        if ((r -= 0.02) < 0) return chance(0.7) ? "network on" : "network off";
        if ((r -= 0.02) < 0) return std::string("ads fill ") + (chance(0.7) ? "on" : "off");
        if ((r -= 0.01) < 0) return std::string("ads show-fail ") + (chance(0.7) ? "off" : "on");
        if ((r -= 0.02) < 0) return chance(0.5) ? "ad close" : "ad reward";
        if ((r -= 0.02) < 0) return malformed();
        return "run " + fmt(uniform(0, 1));
    }

  private:
    double uniform(double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng_);
    }
    // Both ends are included, so callers picking from an array pass its size minus one.
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool chance(double p) { return uniform(0, 1) < p; }

    // A point on the screen around the camera, or near the ball.
    std::pair<double, double> point(const json& s) {
        const json& ball = s["ball"];
        // Half the points fall within one unit of the ball, where touches matter most; the rest
        // spread over the screen.
        if (chance(0.5)) return {num(ball, "x") + uniform(-1, 1), num(ball, "y") + uniform(-1, 1)};
        // Used as half extents: a point lies up to this far on either side of the camera. The
        // numbers 3 and 5 serve when the state has no such array.
        const json& half = s["screenToWorldSize"];
        const double w = half.is_array() ? half[0].get<double>() : 3;
        const double h = half.is_array() ? half[1].get<double>() : 5;
        const json& cam = s["camera"];
        return {num(cam, "x") + uniform(-w, w), num(cam, "y") + uniform(-h, h)};
    }

    std::string press(const json& s) {
        auto [x, y] = point(s);
        // Remembered so that later draws favour moves while the press is held; a release or a
        // complete drag clears it.
        pressed_ = true;
        return "press " + fmt(x) + " " + fmt(y);
    }
    std::string move(const json& s) {
        auto [x, y] = point(s);
        return "move " + fmt(x) + " " + fmt(y);
    }

    std::string randomDrag(const json& s) {
        const json& ball = s["ball"];
        double x = num(ball, "x"), y = num(ball, "y");
        // One drag in five starts away from the ball.
        if (chance(0.2)) std::tie(x, y) = point(s);
        // One in ten is short, under 0.35, to try pulls that may be too small to throw; the others
        // reach 4, beyond the default longest pull of 2.5.
        double a = uniform(0, 2 * M_PI), len = chance(0.1) ? uniform(0, 0.35) : uniform(0, 4);
        const double secs[] = {0, 0.05, 0.1, 0.25, 0.6};
        pressed_ = false;
        return "drag " + fmt(x) + " " + fmt(y) + " " + fmt(x + len * std::cos(a)) + " " +
               fmt(y + len * std::sin(a)) + " " + fmt(secs[integer(0, 4)]);
    }

    std::string click(const json& s) {
        const json& ui = s["ui"];
        // Mostly the buttons in reach; now and then any handler at all.
        std::vector<std::string> reach;
        if (s.contains("buttons"))
            for (const json& b : s["buttons"])
                if (b != "YesExitBtnClick" || chance(0.05)) reach.push_back(b);
        if (!reach.empty() && chance(0.8)) {
            std::string b = reach[integer(0, int(reach.size()) - 1)];
            // The gear in the frames the pause menu leaves.
            if (b == "ResumeBtnClick" && chance(0.4))
                plan_ = {"frames " + std::to_string(integer(8, 16)), "click SettingBtnClick"};
            return "click " + b;
        }
        std::vector<const char*> offered;
        if (flag(ui, "isExitDialogShowed"))  // quitting ends the session: seldom
            offered = {chance(0.05) ? "YesExitBtnClick" : "NoExitBtnClick"};
        else if (flag(ui, "isLossMenuShowed"))
            offered = {"ContinueBtnClick", "NothanksBtnClick", "RestartBtnClick"};
        else if (flag(ui, "isPauseMenuShowed"))
            offered = {"ResumeBtnClick", "RestartBtnClick", "SettingBtnClick"};
        else if (flag(ui, "isSettingMenuShowed"))
            offered = {"SoundBtnClick", "MusicBtnClick", "VibrationBtnClick", "SettingBtnClick"};
        else if (flag(ui, "isStartMenuShowed"))
            offered = {"SettingBtnClick", "AboutBtnClick",     "OkAboutBtnClick",
                       "RatingBtnClick",  "InstagramBtnClick", "DailyBtnClick"};
        else
            offered = {"PauseBtnClick"};
        static const char* const all[] = {
            "AboutBtnClick",  "ContinueBtnClick",  "InstagramBtnClick", "MusicBtnClick",
            "NoExitBtnClick", "NothanksBtnClick",  "OkAboutBtnClick",   "PauseBtnClick",
            "RatingBtnClick", "RestartBtnClick",   "ResumeBtnClick",    "SettingBtnClick",
            "SoundBtnClick",  "VibrationBtnClick", "DailyBtnClick",     "ShareBtnClick",
            "NoSuchBtnClick"};
        if (chance(0.15)) return std::string("click ") + all[integer(0, std::size(all) - 1)];
        return std::string("click ") + offered[integer(0, int(offered.size()) - 1)];
    }

    std::string malformed() {
        static const char* const lines[] = {
            "run -1",      "run 1e12",        "run nan",         "frames 1.5",
            "frames 1e10", "press 1e39 0",    "press 1",         "move x y",
            "drag 0 0 1",  "drag 0 0 1 1 -1", "drag 0 0 1e30 0", "key home",
            "click",       "network maybe",   "ads fill",        "ads",
            "ad",          "bogus",           "# a comment",     "   ",
            "run 1 2",     "release now",     "\xff\xfe",        "press 0 0 # held"};
        std::string l = lines[integer(0, std::size(lines) - 1)];
        // This one line is a valid press followed by a comment, so the press is recorded as held
        // like any other.
        if (l.rfind("press", 0) == 0 && l.find('#') != std::string::npos) pressed_ = true;
        return l;
    }

    // Solves the flight into the open guard, as a careful player would, from two states a
    // frame or so apart (for the guards' turn and the target's glide).
    std::string aimed(const json& s, const json& before) {
        const json& tg = s["target"];
        const int guards = int(num(tg, "guards"));
        const int open = int(num(tg, "selectedGuard", -1));
        const double framesApart = num(s, "frame") - num(before, "frame");
        if (guards < 2 || open < 0) return randomDrag(s);
        if (before.is_null() || framesApart < 1 || framesApart > 3 ||
            num(before, "numberLevel") != num(s, "numberLevel"))
            return "frames 1";  // a second look first
        const json& tb = before["target"];
        const double dt = framesApart * kFrame;
        const float radius = static_cast<float>(t_.ballRadius);
        FlightSketch f;
        f.gravity = {static_cast<float>(t_.gravity.x), static_cast<float>(t_.gravity.y)};
        f.ballRadius = radius;
        f.wallX = static_cast<float>(
            s["walls"]["right"].is_array() ? s["walls"]["right"][0].get<double>() : 3);
        f.wallBounce = static_cast<float>(std::max(t_.wallBounce, t_.ballBounce));
        SketchRing ring;
        ring.centre = {float(num(tg, "x")), float(num(tg, "y"))};
        ring.glide = {float((num(tg, "x") - num(tb, "x")) / dt),
                      float((num(tg, "y") - num(tb, "y")) / dt)};
        ring.gateDegrees = float(num(tg, "rotation") + open * 360.0 / guards);
        ring.gateHalfDegrees = float(180.0 / guards - t_.guardGap / 2);
        ring.turn = float(std::remainder(num(tg, "rotation") - num(tb, "rotation"), 360.0) / dt);
        ring.outer = float(t_.guardRadius + t_.guardThickness / 2);
        ring.inner = float(t_.guardRadius - t_.guardThickness / 2);
        ring.catchRadius = float(t_.triggerRadius);
        const float allowed = ring.usableHalfDegrees(radius) - 4.0f;
        const json& st = s["station"];
        const platform::Vec2 station{float(num(st, "x")), float(num(st, "y"))};
        const double start = uniform(0, 360);  // not always the same solution
        for (double len = 0.6; len < t_.throwing.maxDistance * 0.98; len += 0.08)
            for (double a = 0; a < 360; a += 2.5) {
                double r = (start + a) * M_PI / 180;
                const platform::Vec2 p{float(std::cos(r) * len), float(std::sin(r) * len)};
                const SketchEntry e =
                    sketchEntry(f, ring, t_.throwing.startOf(station, p),
                                t_.throwing.launch(p).velocity, float(8 * kFrame));
                if (e.caught && e.worstGap < allowed) {
                    const json& ball = s["ball"];
                    double bx = num(ball, "x"), by = num(ball, "y");
                    pressed_ = false;
                    return "drag " + fmt(bx) + " " + fmt(by) + " " + fmt(bx - p.x) + " " +
                           fmt(by - p.y) + " 0.1";
                }
            }
        return randomDrag(s);
    }

  public:
    // How many states in a row have shown the same menus and buttons.
    void saw(const json& s, const json& before) {
        auto key = [](const json& j) {
            return j.is_object() ? json{j["ui"], j["buttons"], j["ads"]} : json();
        };
        sameScreen_ = key(s) == key(before) ? sameScreen_ + 1 : 0;
    }

  private:
    std::mt19937_64 rng_;
    ringshot::bot::Rules t_;
    bool pressed_ = false;
    std::vector<std::string> plan_;  // commands to send next, in order
    int stalk_ = 0;                  // commands left to watch a throw frame by frame
    double stalkScore_ = 0;
    int sameScreen_ = 0;
};

struct Options {
    std::string binary = std::string(RINGSHOT_BINARY_DIR) + "/ringshot";
    double seconds = 60;
    int jobs = 4;
    int commands = 400;
    std::string out;
    bool outIsTemporary = false;  // made here, so removed when there is nothing to keep
    uint64_t first = 0;
    std::optional<uint64_t> only;
    bool verbose = false;
    // Plays these commands (one a line; "state" lines are skipped) instead of drawn ones, with
    // the same checks: to replay a report, or to check the checks.
    std::string script;
    std::optional<uint64_t> seed;  // every session plays this seed (else one from the list)
    std::string screen = "1080x1920";
    std::string daily;  // a script's --daily date
};

// Totals over all sessions. Jobs add to them under the mutex, and run() reads them without it
// after joining the threads.
struct Figures {
    long long sessions = 0, commands = 0, throws = 0, scores = 0, reports = 0;
    double processSeconds = 0;
    std::map<std::string, int> kinds;     // reports by kind
    std::map<std::string, int> warnings;  // distinct log warnings and errors of the game
};

class Soak {
  public:
    Soak(Options o) : o_(std::move(o)), tuning_(readTuning()) {}

    int run() {
        fs::create_directories(o_.out);
        start_ = Clock::now();
        // Converted to whole milliseconds so that fractions of a second count: 0.5 becomes 500 ms.
        deadline_ = start_ + std::chrono::milliseconds(static_cast<long long>(o_.seconds * 1000));
        next_ = o_.only ? *o_.only : o_.first;
        std::vector<std::thread> threads;
        // A single session needs one job, and a job count of zero or less still gives one.
        const int jobs = o_.only ? 1 : std::max(1, o_.jobs);
        for (int j = 0; j < jobs; ++j) threads.emplace_back([this, j] { job(j); });
        for (auto& t : threads) t.join();
        const double minutes = std::chrono::duration<double>(Clock::now() - start_).count() / 60.0;
        std::printf(
            "soak: %lld sessions, %lld commands, %lld throws (%lld scored), %.1f process-minutes "
            "in %.1f minutes on %d jobs, %lld reports\n",
            f_.sessions, f_.commands, f_.throws, f_.scores, f_.processSeconds / 60, minutes, jobs,
            f_.reports);
        for (const auto& [kind, n] : f_.kinds) std::printf("  %d x %s\n", n, kind.c_str());
        if (!f_.warnings.empty()) {
            std::printf("log lines of the game seen (not faults by themselves):\n");
            for (const auto& [w, n] : f_.warnings) std::printf("  %6d x %s\n", n, w.c_str());
        }
        // Output is deleted only if nothing was reported and the directory was made by this
        // program; a directory the user named is left alone.
        if (f_.reports)
            std::printf("reports in %s\n", o_.out.c_str());
        else if (o_.outIsTemporary)
            fs::remove_all(o_.out);
        return f_.reports ? 1 : 0;
    }

  private:
    using Clock = soak::Clock;

    void job(int j) {
        const fs::path dir = fs::path(o_.out) / ("job-" + std::to_string(j));
        fs::create_directories(dir);
        // Lives across the job's sessions, as the settings file does, so a score lost between two
        // runs of the game is noticed as well. At -1 any score is accepted at first.
        int32_t best = -1;  // the best score this job's settings file has shown
        for (;;) {
            uint64_t k;
            {
                // Reading the clock and taking the number happen under one lock, so no two jobs
                // get the same session.
                std::lock_guard lock(m_);
                if (o_.only ? next_ != *o_.only : Clock::now() >= deadline_) return;
                k = next_++;
            }
            session(k, dir, best);
            if (o_.only) return;
        }
    }

    // The kind is the key under which reports are counted, so it stays a fixed phrase and the
    // varying numbers go into the detail.
    struct Report {
        std::string kind, detail;
    };

    void session(uint64_t k, const fs::path& dir, int32_t& best) {
        std::mt19937_64 pick(k * 0x9E3779B97F4A7C15ull + 1);
        const uint64_t seed = o_.seed ? *o_.seed : kSeeds[k % std::size(kSeeds)];
        const std::string screen =
            o_.script.empty() ? kScreens[(k / std::size(kSeeds)) % std::size(kScreens)] : o_.screen;
        std::vector<std::string> given;
        if (!o_.script.empty()) {
            std::ifstream in(o_.script);
            for (std::string l; std::getline(in, l);)
                if (l != "state") given.push_back(l);
        }
        const bool offline = o_.script.empty() && pick() % 4 == 0;
        // The checks hear the game through its trace.
        const bool trace = true;
        // A day's run now and then, dated today, on a day next to it, long ago or to come.
        std::string daily = o_.daily;
        if (o_.script.empty() && pick() % 3 == 0) {
            const int32_t offsets[] = {0, 0, -1, 1, 1, -3, 400, -800};
            daily = soak::formatDay(soak::todayUtc() + offsets[pick() % std::size(offsets)]);
        }
        const fs::path settings = dir / "settings.json";
        const fs::path settingsAtStart = dir / "settings-at-start.json";
        fs::remove(settingsAtStart);
        if (fs::exists(settings)) fs::copy_file(settings, settingsAtStart);

        std::vector<std::string> args = {
            o_.binary,  "--headless", "--seed",     std::to_string(seed),
            "--screen", screen,       "--settings", settings.string()};
        if (offline) args.push_back("--offline");
        if (trace) args.push_back("--trace");
        if (!daily.empty()) args.insert(args.end(), {"--daily", daily});
        auto storedNow = [&] {
            std::ifstream in(settings);
            json j = json::parse(in, nullptr, false);
            return j.is_object() ? j : json::object();
        };
        soak::PlayerChecks::Options co;
        co.dailyDay = soak::dayNumber(daily);
        soak::PlayerChecks checks(co);
        checks.storedAtStart(storedNow());
        checks.bestShown = best;
        std::optional<soak::Fault> fault;
        const fs::path err = dir / "stderr.txt";
        soak::Child c;
        const auto began = Clock::now();
        if (!c.start(args,
                     {"ASAN_OPTIONS=detect_leaks=1:abort_on_error=0",
                      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"},
                     err.string())) {
            std::cerr << "cannot start " << o_.binary << "\n";
            std::exit(2);
        }

        Generator gen(k, tuning_);
        std::vector<std::string> script;
        std::vector<std::string> lines;  // what the last command printed
        std::vector<std::string> tail;   // the last output lines
        std::map<std::string, int> warnings;
        std::optional<Report> report;
        json state, before;
        long long commands = 0, throws = 0, scores = 0;
        double stranded = 0;
        bool ended = false;

        // Sends one command and the `state` that answers it. False once the game has ended.
        auto exchange = [&](const std::string& command) {
            script.push_back(command);
            ++commands;
            lines.clear();
            if (!c.send(command + "\nstate\n")) return false;
            const auto deadline = Clock::now() + kAnswerTimeout;
            for (std::string line;;) {
                auto r = c.readLine(line, deadline);
                if (r == soak::Child::Read::Timeout) {
                    report = Report{"hang", "no answer to `" + command + "` within " +
                                                std::to_string(kAnswerTimeout.count()) + " s"};
                    return false;
                }
                if (r == soak::Child::Read::End) return false;
                if (line.rfind("state: ", 0) == 0) {
                    json next = json::parse(line.substr(7), nullptr, false);
                    if (next.is_discarded()) {
                        report = Report{"bad state", line.substr(0, 300)};
                        return false;
                    }
                    before = std::move(state);
                    state = std::move(next);
                    return true;
                }
                if (line.rfind("warning: ", 0) == 0 || line.rfind("error: ", 0) == 0) {
                    // Our own malformed lines and unreachable buttons are expected answers.
                    if (line.rfind("error: usage: ", 0) != 0 &&
                        line.rfind("error: unknown command ", 0) != 0 &&
                        line.rfind("error: no reachable button ", 0) != 0)
                        ++warnings[line.substr(0, 160)];
                }
                lines.push_back(line);
                tail.push_back(line);
                if (tail.size() > 60) tail.erase(tail.begin());
            }
        };

        auto fail = [&](const std::string& kind, const std::string& detail) {
            report = Report{kind, detail};
            return false;
        };
        auto check = [&]() {
            const json& ball = state["ball"];
            if (!ball["x"].is_number() || !ball["y"].is_number())
                return fail("not a number", "ball " + ball.dump());
            if ((fault = checks.step(script.back(), lines, state, storedNow())))
                return fail("player check: " + fault->check, fault->detail);
            best = checks.bestShown;
            if (!before.is_null()) {
                if (num(state, "score") > num(before, "score")) ++scores;
                if (flag(before, "dragArea") && !flag(state, "dragArea") &&
                    flag(state["ball"], "simulated") &&
                    (script.back().rfind("drag", 0) == 0 || script.back() == "release"))
                    ++throws;
            }
            // Stranded: time runs and the drag area stays closed with nothing to act on - no
            // loss menu, no advertisement. Side trips (pause, settings, the exit dialog) stop
            // the clock; the start menu does not count, since play starts with a throw.
            auto idle = [](const json& s) {
                const json& ui = s["ui"];
                const bool adUp = s["ads"].contains("onScreen") && !s["ads"]["onScreen"].is_null();
                return num(s, "timeScale") > 0 && !flag(s, "dragArea") && !adUp &&
                       !flag(ui, "isSettingMenuShowed") && !flag(ui, "isPauseMenuShowed") &&
                       !flag(ui, "isLossMenuShowed") && !flag(ui, "isExitDialogShowed");
            };
            if (flag(state, "dragArea") || flag(state["ui"], "isLossMenuShowed"))
                stranded = 0;  // the throw was settled one way or another
            else if (!before.is_null() && idle(before) && idle(state))
                stranded += (num(state, "frame") - num(before, "frame")) * kFrame;
            if (stranded > kStrandedSeconds)
                return fail("stranded",
                            "for " + fmt(stranded) +
                                " s of running time the drag area closed and no loss menu or "
                                "advertisement up; ball " +
                                state["ball"].dump());
            return true;
        };

        const int count = o_.script.empty() ? o_.commands : int(given.size());
        for (int i = 0; i < count && !ended && !report; ++i) {
            if (!o_.only && Clock::now() >= deadline_ && i > 0) break;
            std::string command = !o_.script.empty() ? given[i]
                                  : state.is_null()  ? "run 0.5"
                                                     : gen.next(state, before);
            if (!exchange(command)) {
                ended = true;
                break;
            }
            gen.saw(state, before);
            if (!check()) break;
        }
        if (!report && !ended) c.send("quit\n");
        c.closeInput();
        // Drains what is left, so a report at exit (leaks, say) is complete.
        std::string line;
        while (!report && c.readLine(line, Clock::now() + std::chrono::seconds(30)) ==
                              soak::Child::Read::Line) {
            tail.push_back(line);
            if (tail.size() > 60) tail.erase(tail.begin());
        }
        int status = report && report->kind == "hang"
                         ? c.kill()
                         : c.wait(Clock::now() + std::chrono::seconds(30));
        if (status < 0) {
            status = c.kill();
            if (!report) report = Report{"hang", "did not end after its input did"};
        }
        std::string errText;
        {
            std::ifstream in(err);
            std::stringstream ss;
            ss << in.rdbuf();
            errText = ss.str();
        }
        const bool sanitizer = errText.find("Sanitizer") != std::string::npos ||
                               errText.find("runtime error:") != std::string::npos;
        if (!report && sanitizer) report = Report{"sanitizer report", soak::describeStatus(status)};
        // A front end may refuse a date to come outright (status 2, before any state).
        const bool dateRefused = co.dailyDay && *co.dailyDay > soak::todayUtc() &&
                                 state.is_null() && WIFEXITED(status) && WEXITSTATUS(status) == 2;
        if (!report && status != 0 && !dateRefused)
            report = Report{"crash or bad exit", soak::describeStatus(status)};

        std::lock_guard lock(m_);
        ++f_.sessions;
        f_.commands += commands;
        f_.throws += throws;
        f_.scores += scores;
        f_.processSeconds += std::chrono::duration<double>(Clock::now() - began).count();
        for (const auto& [w, n] : warnings) f_.warnings[w] += n;
        if (o_.verbose)
            std::printf("session %llu: seed %llu, %s%s%s: %lld commands, %lld throws, %s%s\n",
                        (unsigned long long)k, (unsigned long long)seed, screen.c_str(),
                        offline ? ", offline" : "", trace ? ", traced" : "", commands, throws,
                        report ? report->kind.c_str() : "clean",
                        ended ? (", the game quit after `" + script.back() + "`").c_str() : "");
        if (!report) return;
        // A fault may live on in the shared settings file: the job's next session starts afresh.
        fs::remove(settings);
        best = -1;
        ++f_.reports;
        ++f_.kinds[report->kind];
        const std::string base = (fs::path(o_.out) / ("session-" + std::to_string(k))).string();
        {
            std::ofstream in(base + ".in");
            for (const auto& l : script) in << l << "\nstate\n";
        }
        if (fs::exists(settingsAtStart))
            fs::copy_file(settingsAtStart, base + ".settings.json",
                          fs::copy_options::overwrite_existing);
        std::ofstream r(base + ".txt");
        r << report->kind << ": " << report->detail << "\n\nreplay:\n  "
          << (fs::exists(settingsAtStart) ? "cp " + base + ".settings.json" : std::string("rm -f"))
          << " /tmp/replay-settings.json\n ";
        for (size_t i = 0; i < args.size(); ++i)
            r << " " << (args[i] == settings.string() ? "/tmp/replay-settings.json" : args[i]);
        r << " < " << base << ".in\n\nexit: " << soak::describeStatus(status)
          << "\n\nlast output lines:\n";
        for (const auto& l : tail) r << "  " << l << "\n";
        r << "\nlast state:\n  " << state.dump() << "\n\nstandard error:\n" << errText;
        std::printf("REPORT session %llu: %s: %s (%s.txt)\n", (unsigned long long)k,
                    report->kind.c_str(), report->detail.c_str(), base.c_str());
        // The first fault of each kind comes with the commands that replay it.
        if (f_.kinds[report->kind] == 1) {
            std::string settingsLine = "rm -f /tmp/replay-settings.json";
            if (fs::exists(settingsAtStart)) {
                std::ifstream in(settingsAtStart);
                std::stringstream ss;
                ss << in.rdbuf();
                std::string text = ss.str();
                while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                    text.pop_back();
                if (text.find('\'') == std::string::npos)
                    settingsLine = "echo '" + text + "' > /tmp/replay-settings.json";
            }
            std::printf("  replay:\n    %s\n   ", settingsLine.c_str());
            for (const auto& a : args)
                std::printf(" %s", a == settings.string() ? "/tmp/replay-settings.json"
                                   : a == o_.binary       ? "build/ringshot"
                                                          : a.c_str());
            std::printf(" <<'EOF'\n");
            for (const auto& l : script)
                std::printf("%s\n", l == "\xff\xfe" || l.find('\r') != std::string::npos
                                        ? "# (a line of bytes that are not text)"
                                        : l.c_str());
            std::printf("state\nEOF\n");
        }
        std::fflush(stdout);
    }

    Options o_;
    ringshot::bot::Rules tuning_;
    // Set before the threads start and just read afterwards, so they need no lock.
    Clock::time_point start_, deadline_;
    // Guards `next_` and `f_` while jobs are running.
    std::mutex m_;
    uint64_t next_ = 0;
    Figures f_;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool screenGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "ringshot_soak: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--binary")
            o.binary = value();
        else if (a == "--seconds")
            o.seconds = std::stod(value());
        else if (a == "--minutes")
            o.seconds = 60 * std::stod(value());
        else if (a == "--jobs")
            o.jobs = std::stoi(value());
        else if (a == "--commands")
            o.commands = std::stoi(value());
        else if (a == "--out")
            o.out = value();
        else if (a == "--first")
            o.first = std::stoull(value());
        else if (a == "--session")
            o.only = std::stoull(value());
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--script")
            o.script = value();
        else if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a == "--daily")
            o.daily = value();
        else if (a == "--screen") {
            o.screen = value();
            screenGiven = true;
        } else {
            std::cerr << "usage: ringshot_soak [--binary FILE] [--seconds S | --minutes M] "
                         "[--jobs N] [--commands N] [--seed N] [--out DIR] [--first K] "
                         "[--session K] [--verbose]\n"
                         "       ringshot_soak --script FILE [--seed N] [--screen WxH] "
                         "[--daily DATE] [--binary FILE] [--out DIR]\n";
            return 2;
        }
    }
    if (!o.script.empty()) {
        o.only = 0;
        // A script may name the options it needs: "# options: --seed 1 --daily 2099-01-01".
        std::ifstream in(o.script);
        for (std::string l; std::getline(in, l);) {
            if (l.rfind("# options:", 0) != 0) continue;
            std::istringstream words(l.substr(10));
            for (std::string k, v; words >> k >> v;) {
                if (k == "--seed" && !o.seed) o.seed = std::stoull(v);
                if (k == "--screen" && !screenGiven) o.screen = v;
                if (k == "--daily" && o.daily.empty()) o.daily = v;
            }
        }
        if (!o.seed) o.seed = 1;
    }
    if (o.out.empty()) {
        o.out =
            (fs::temp_directory_path() / ("ringshot-soak-" + std::to_string(::getpid()))).string();
        o.outIsTemporary = true;
    }
    ::signal(SIGPIPE, SIG_IGN);
    return Soak(o).run();
}
