// The daily run: the same levels for a date in every build, the day's best and the streak of
// days played kept across sessions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/headless/DailyLevels.h"
#include "scenario/scenario.h"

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
        barriers += l.barrier;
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
