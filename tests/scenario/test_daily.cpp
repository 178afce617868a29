// The daily run: the same levels for a date in every build, the day's best and the streak of
// days played kept across sessions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "scenario/scenario.h"
#include "scene/headless/DailyLevels.h"

namespace {

// From the start ring into the first target, as a player's finger would on 1080x1920.
const char* kScore = "run 4\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\n";

}  // namespace

TEST(DailyLevels, ADateHasItsLevelsAndTheNextDayOthers) {
    std::string error;
    const auto day = ringshot::dailyLevels({2026, 12, 24}, 30, error);
    ASSERT_EQ(day.size(), 30u) << error;
    // Every kind of level the shipped steps make comes within the 30.
    int barriers = 0, glides = 0, four = 0;
    for (const auto& l : day) {
        barriers += l.obstacles.count("barrier") > 0;
        glides += l.glide;
        four += l.guards.size() == 4;
    }
    EXPECT_GT(barriers, 0);
    EXPECT_GT(glides, 0);
    EXPECT_GT(four, 0);

    EXPECT_EQ(ringshot::compareLevels(day, ringshot::dailyLevels({2026, 12, 24}, 30, error)), "");
    EXPECT_NE(ringshot::compareLevels(day, ringshot::dailyLevels({2026, 12, 25}, 30, error)), "");

    // What another build prints is read back as it was, and a placement moved by 2e-4 is
    // caught while one moved by 5e-5 passes.
    std::vector<ringshot::LevelRecord> read;
    ASSERT_TRUE(ringshot::parseLevels(ringshot::formatLevels(day), read, error)) << error;
    EXPECT_EQ(ringshot::compareLevels(day, read), "");
    auto moved = read;
    moved[12].position.x += 5e-5f;
    EXPECT_EQ(ringshot::compareLevels(day, moved), "");
    moved[12].position.x += 2e-4f;
    EXPECT_EQ(ringshot::compareLevels(day, moved).rfind("level 12: the ring at", 0), 0u);
    auto speed = read;
    speed[3].speed = -speed[3].speed;
    EXPECT_NE(ringshot::compareLevels(day, speed), "");
    EXPECT_FALSE(ringshot::parseLevels("[{\"level\": 1}]", read, error));
}

TEST(DailyRun, TheStreakCountsDaysInARowAndTheBestIsTheDays) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("ringshot-daily-" + std::to_string(::getpid()) + ".settings");
    std::filesystem::remove(file);
    struct Day {
        const char* date;
        bool score;      // a throw into the first target
        int32_t streak;  // shown once the run begins
        bool bestKept;   // the day's best of the earlier session on that day
    };
    const Day days[] = {
        {"2026-12-24", true, 1, false},   // the first day played
        {"2026-12-24", false, 1, true},   // the same day again
        {"2026-12-25", true, 2, false},   // the next day
        {"2026-12-28", false, 1, false},  // days missed: a new streak
        {"2026-12-20", true, 1, false},   // an earlier day replayed: stored nothing
        {"2026-12-29", false, 2, false},  // so the streak goes on from the 28th
    };
    int32_t lastBest = 0;
    for (const Day& d : days) {
        SCOPED_TRACE(d.date);
        ringshot::HeadlessOptions o;
        o.settingsFile = file.string();
        o.daily = daily::parseDate(d.date);
        o.today = daily::Date{2026, 12, 29};
        auto r = scenario::run(
            std::string("run 1\nstate\n") + (d.score ? kScore : "") + "state\nquit\n", o);
        auto states = r.states();
        ASSERT_EQ(states.size(), 2u) << r.out << r.err;
        const auto& begun = states[0]["daily"];
        EXPECT_EQ(begun["active"], true);
        EXPECT_EQ(begun["date"], d.date);
        EXPECT_EQ(begun["streak"], d.streak);
        EXPECT_EQ(begun["best"], d.bestKept ? lastBest : 0);
        const auto& after = states[1];
        if (d.score) {
            ASSERT_GT(after["score"].get<int>(), 0);
            EXPECT_EQ(after["daily"]["best"], after["score"]);
        }
        lastBest = after["daily"]["best"];
    }
    std::filesystem::remove(file);
}

namespace {

// A settings file of its own for each test, holding `json` to begin with.
struct SettingsFile {
    std::filesystem::path path;
    explicit SettingsFile(const char* name)
        : path(std::filesystem::temp_directory_path() /
               ("ringshot-" + std::string(name) + "-" + std::to_string(::getpid()) + ".settings")) {
        std::filesystem::remove(path);
    }
    ~SettingsFile() { std::filesystem::remove(path); }
    void write(const std::string& json) const { std::ofstream(path) << json; }
    nlohmann::json read() const {
        std::ifstream in(path);
        return in ? nlohmann::json::parse(in) : nlohmann::json::object();
    }
};

}  // namespace

TEST(DailyRun, ADayAfterTodayIsPlayedButStoresNothing) {
    SettingsFile file("daily-ahead");
    // Left by a run of 2027-01-20 (a link, or a clock running ahead) before such runs stored
    // nothing: it must not hold the streak until then.
    file.write(R"({"Daily day": 20838, "Daily best": 9, "Daily streak": 1})");
    struct Day {
        const char* today;
        const char* date;
        int32_t streak;     // shown once the run begins
        int32_t storedDay;  // "Daily day" afterwards
        bool stored;        // the run's best went to the file
    };
    const Day days[] = {
        {"2027-01-06", "2027-01-06", 1, 20824, true},   // replaces the day after today
        {"2027-01-06", "2027-01-20", 1, 20824, false},  // a link ahead of today
        {"2027-01-07", "2027-01-07", 2, 20825, true},   // the next day counts
        {"2027-01-07", "2027-01-08", 3, 20826, true},   // a time zone ahead: tomorrow counts
        {"2027-01-07", "2027-01-09", 3, 20826, false},  // two days ahead does not
        {"2027-01-08", "9999-12-31", 3, 20826, false}, {"2027-01-09", "2027-01-09", 4, 20827, true},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(std::string(d.today) + " " + d.date);
        const nlohmann::json before = file.read();
        ringshot::HeadlessOptions o;
        o.settingsFile = file.path.string();
        o.daily = daily::parseDate(d.date);
        o.today = daily::parseDate(d.today);
        auto r = scenario::run(std::string("run 1\nstate\n") + kScore + "state\nquit\n", o);
        auto states = r.states();
        ASSERT_EQ(states.size(), 2u) << r.out << r.err;
        EXPECT_EQ(states[0]["daily"]["date"], d.date);
        EXPECT_EQ(states[0]["daily"]["streak"], d.streak);
        const int score = states[1]["score"];
        ASSERT_GT(score, 0);
        EXPECT_EQ(states[1]["daily"]["best"], score);
        const nlohmann::json after = file.read();
        EXPECT_EQ(after["Daily day"], d.storedDay);
        EXPECT_EQ(after["Daily best"], d.stored ? nlohmann::json(score) : before["Daily best"]);
        EXPECT_EQ(after["Daily streak"],
                  d.stored ? nlohmann::json(d.streak) : before["Daily streak"]);
        // The record from ahead of time is named once, when it is set aside.
        EXPECT_EQ(r.lines("warning: settings: \"Daily day\" is 2027-01-20").size(),
                  &d == &days[0] ? 1u : 0u)
            << r.out;
    }
}

TEST(DailyRun, StoredNumbersOutOfRangeAreReadAsTheNearestSaneOne) {
    SettingsFile file("daily-tampered");
    struct Case {
        const char* settings;
        const char* key;  // named by the one warning
        int32_t streak;   // shown as 2027-01-01's run begins
        int32_t best;     // the day's best then
        int32_t bestScore;
    };
    const Case cases[] = {
        // 2026-12-31 was day 20818: the longest streak up to it is 20819 days.
        {R"({"Daily day": 20818, "Daily streak": 2147483647, "Best score": 50})", "Daily streak",
         20820, 0, 50},
        {R"({"Daily day": 20818, "Daily streak": -5, "Best score": 50})", "Daily streak", 1, 0, 50},
        {R"({"Daily day": 20819, "Daily streak": 4, "Daily best": -3})", "Daily best", 4, 0, 0},
        {R"({"Daily day": -40, "Daily streak": 4, "Daily best": 8})", "Daily day", 1, 0, 0},
        {R"({"Best score": -7})", "Best score", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        file.write(std::string(c.settings).insert(1, "\"Sound mute\": 1, "));
        ringshot::HeadlessOptions o;
        o.settingsFile = file.path.string();
        o.daily = daily::Date{2027, 1, 1};
        o.today = o.daily;
        auto r = scenario::run("run 1\nstate\nquit\n", o);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto s = r.last();
        EXPECT_EQ(s["daily"]["streak"], c.streak);
        EXPECT_EQ(s["daily"]["best"], c.best);
        EXPECT_EQ(s["bestScore"], c.bestScore);
        EXPECT_EQ(s["settings"]["soundMute"], true);  // nothing else is lost
        const auto warnings = r.lines("warning: ");
        ASSERT_EQ(warnings.size(), 1u) << r.out;
        EXPECT_NE(warnings[0].find(std::string("\"") + c.key + "\""), std::string::npos)
            << warnings[0];
    }
}

TEST(DailyRun, TheLossMenuNamesTheDaysBestAndItsNewBest) {
    SettingsFile file("daily-loss");
    struct Language {
        const char* code;
        const char* dayBest;
        const char* best;
        const char* line;  // the shared line up to the score
        const char* streak;
    };
    const Language languages[] = {
        {"en", "TODAY'S BEST", "BEST", "Ringshot daily 2026-12-24: ", "(1-day streak)"},
        {"tr", "GÜNÜN EN İYİSİ", "EN İYİ", "Ringshot günlük 2026-12-24: ", "(1 günlük seri)"},
    };
    for (const Language& l : languages) {
        SCOPED_TRACE(l.code);
        ringshot::HeadlessOptions o = scenario::traced();
        o.settingsFile = file.path.string();
        o.daily = daily::Date{2026, 12, 24};
        o.today = o.daily;
        o.languages = {l.code};
        // The all-time best stands far above what one throw scores.
        file.write(R"({"Best score": 105})");
        const auto at = scenario::run(std::string(kScore) + "state\n", o).last()["station"];
        ASSERT_TRUE(at.is_object());
        const double x = at["x"], y = at["y"];
        const std::string lose = "drag " + std::to_string(x) + " " + std::to_string(y) + " " +
                                 std::to_string(x) + " " + std::to_string(y + 2) + " 0.3\nrun 4\n";
        file.write(R"({"Best score": 105})");
        auto r = scenario::run(std::string(kScore) + lose +
                                   "state\nclick ShareBtnClick\nstate\nrun 6\n"
                                   "click RestartBtnClick\nad close\nrun 1\n" +
                                   kScore + lose + "state\n",
                               o);
        const auto s = r.states();
        ASSERT_EQ(s.size(), 3u) << r.out;
        // The daily run: the day's best is the run's, and new.
        ASSERT_EQ(s[0]["ui"]["isLossMenuShowed"], true);
        const int score = s[0]["score"];
        ASSERT_GT(score, 0);
        ASSERT_LT(score, 105);
        EXPECT_EQ(s[0]["daily"]["best"], score);
        EXPECT_EQ(s[0]["ui"]["newBest"], true);
        const std::string label = std::string("trace: text \"") + l.dayBest + "\"";
        EXPECT_TRUE(r.has(label)) << r.out;
        EXPECT_TRUE(r.has("trace: share \"" + std::string(l.line) + std::to_string(score) + " " +
                          l.streak + "\" \"https://ringshot.game/?daily=2026-12-24\""))
            << r.out;
        EXPECT_FALSE(s[1]["daily"]["confirmation"].is_null());
        // The ordinary run after it: the all-time best, not beaten.
        ASSERT_EQ(s[2]["ui"]["isLossMenuShowed"], true);
        EXPECT_EQ(s[2]["daily"]["active"], false);
        EXPECT_EQ(s[2]["ui"]["newBest"], false);
        const auto texts = r.lines("trace: text \"");
        const auto dayLabel = std::find(texts.begin(), texts.end(), label);
        EXPECT_NE(std::find(dayLabel, texts.end(), std::string("trace: text \"") + l.best + "\""),
                  texts.end());
    }
}
