// The bot plays the real game through the headless command line: a strong run climbs the
// shipped steps, a soak of beginners and in-between players never strands anyone, and what it
// did replays to the same game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "scenario/scenario.h"
#include "scene/headless/ReplayCli.h"
#include "workbench/Bot.h"
#include "workbench/BotCli.h"
#include "workbench/Novice.h"

namespace {

using ringshot::bot::RunOptions;
using ringshot::bot::RunRecord;

RunOptions options(const char* skill, uint64_t seed) {
    RunOptions o;
    EXPECT_TRUE(ringshot::bot::parseSkill(skill, o.skill));
    o.seat.seed = seed;
    return o;
}

std::string tempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("ringshot-bot-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace

TEST(Bot, AStrongRunClimbsThroughEveryShippedStep) {
    RunOptions o = options("strong", 3);
    o.maxLevels = 45;
    RunRecord r = ringshot::bot::playRun(o);
    EXPECT_EQ(r.problem, "");
    std::set<std::string> scoredIn;
    for (const auto& l : r.levelList) {
        EXPECT_FALSE(l.impossible) << "level " << l.level << " of " << l.step;
        if (l.scored) scoredIn.insert(l.step.empty() ? "first" : l.step);
    }
    for (const char* step :
         {"first", "Warm-up", "Three guards", "Barriers", "Glides", "Four guards", "Expert"})
        EXPECT_TRUE(scoredIn.count(step)) << "never scored in " << step;
    EXPECT_EQ(r.end, "levels");
    EXPECT_EQ(r.levels, 45);
}

TEST(Bot, ASoakOfPlayersNeverStrandsAnyone) {
    // Novices, beginners and in-between players from the first level and from every step, each run
    // to its end: restarts, continues and advertisements included.
    int throws = 0, runs = 0, continues = 0;
    std::set<std::string> steps;
    const int starts[] = {0, 0, 12, 35, 70, 120, 200};
    for (int i = 0; i < 35; ++i) {
        RunOptions o = options(i % 3 == 0 ? "beginner" : i % 3 == 1 ? "0.5" : "novice", 100 + i);
        o.seat.startScore = starts[i % 7];
        o.maxThrows = 30;
        RunRecord r = ringshot::bot::playRun(o);
        EXPECT_EQ(r.problem, "") << "seed " << r.seed;
        EXPECT_TRUE(r.end == "lost" || r.end == "throws") << r.end;
        throws += r.throws;
        continues += r.continues;
        ++runs;
        for (const auto& l : r.levelList) steps.insert(l.step);
    }
    EXPECT_GE(throws, 200);
    EXPECT_GT(continues, 0);
    EXPECT_GE(steps.size(), 7u);  // the first level and every step
}

TEST(Bot, WhatItDidReplaysToTheSameGame) {
    // A player in between and one who aims by the dots: presses, moves and releases replay
    // as well as drags do.
    for (const char* skill : {"0.5", "novice"}) {
        RunOptions o = options(skill, 11);
        o.keepScript = true;
        o.maxThrows = 8;
        o.seat.startScore = 35;
        RunRecord r = ringshot::bot::playRun(o);
        ASSERT_GT(r.throws, 0) << skill;

        ringshot::HeadlessOptions cli;
        cli.seed = 11;
        cli.startScore = 35;
        cli.replayFile = tempDir("replay") + "/run-" + skill + ".txt";
        std::ofstream(cli.replayFile) << r.script;
        auto replay = scenario::run("state\n", cli);
        ASSERT_EQ(replay.status, 0) << replay.err;
        auto s = replay.last();
        EXPECT_EQ(s["frame"], r.frames) << skill;
        EXPECT_EQ(s["bestScore"], r.score) << skill;  // the run's score when it ended
        EXPECT_GT(r.score, 35) << skill;
        // Everything the state shows, to the last bit of every float.
        EXPECT_EQ(s, r.endState) << skill;
    }
}

// Its replay too (--replays), with the start score, the throws and the loss menu's buttons.
TEST(Bot, ItsReplayPlaysBackToItsEnd) {
    RunOptions o = options("0.5", 11);
    o.maxThrows = 8;
    o.seat.startScore = 35;
    o.replayFile = tempDir("replays") + "/run.rsr";
    RunRecord r = ringshot::bot::playRun(o);
    platform::Replay replay;
    std::string why;
    ASSERT_TRUE(ringshot::readReplayFile(o.replayFile, replay, why)) << why;
    EXPECT_EQ(long(replay.frameCount()), r.frames);
    EXPECT_EQ(int(replay.score), r.score);
    EXPECT_EQ(replay.startScore, 35u);
    ringshot::ReplayResult played;
    ASSERT_TRUE(ringshot::playReplay(replay, {}, played, why)) << why;
    EXPECT_TRUE(played.asRecorded);
}

TEST(Bot, AStartScoreStartsAtTheLevelItLeadsTo) {
    // The shipped step for 57 points is "Barriers"; the first level's target is the station.
    ringshot::HeadlessOptions cli;
    cli.startScore = 57;
    auto looked = scenario::run("run 4\nstate\n", cli);
    auto s = looked.last();
    EXPECT_EQ(s["score"], 57);
    EXPECT_EQ(s["step"], "Barriers");
    EXPECT_EQ(s["guards"], nullptr);
    EXPECT_EQ(s["target"]["guards"], 3);
    EXPECT_EQ(s["station"]["x"], s["firstPositionOfTarget"][0]);
    EXPECT_EQ(s["ball"]["x"], s["station"]["x"]);
    EXPECT_EQ(s["ball"]["y"], s["station"]["y"]);
    EXPECT_TRUE(s["dragArea"].get<bool>());
    EXPECT_GT(s["target"]["y"].get<double>(), s["station"]["y"].get<double>());

    // A throw downwards is lost there, as after scoring: the loss menu comes.
    double x = s["ball"]["x"], y = s["ball"]["y"];
    auto lost =
        scenario::run("run 4\ndrag " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(x) + " " + std::to_string(y + 1.5) + "\nrun 3\nstate\n",
                      cli);
    EXPECT_TRUE(lost.last()["ui"]["isLossMenuShowed"].get<bool>());

    // And the strong bot scores it.
    RunOptions o = options("strong", 1);
    o.seat.startScore = 57;
    o.maxLevels = 2;
    RunRecord r = ringshot::bot::playRun(o);
    ASSERT_FALSE(r.levelList.empty());
    EXPECT_EQ(r.levelList.front().step, "Barriers");
    EXPECT_EQ(r.levelList.front().score, 57);
    EXPECT_TRUE(r.levelList.front().scored);
}

TEST(Bot, SkillsAreNamesOrANumberFromNoviceToStrong) {
    struct Case {
        const char* text;
        bool ok;
        double level;
        const char* name;
    } cases[] = {
        {"novice", true, 0, "novice"}, {"0", true, 0, "novice"},
        {"strong", true, 1, "strong"}, {"1", true, 1, "strong"},
        {"0.25", true, 0.25, "0.25"},  {"beginner", true, ringshot::bot::kBeginner, "beginner"},
        {"-0.5", false, 0, ""},        {"1.5", false, 0, ""},
        {"expert", false, 0, ""},      {"", false, 0, ""},
        {" 0.5", false, 0, ""},        {"Novice", false, 0, ""},
    };
    for (const Case& c : cases) {
        ringshot::bot::Skill k;
        ASSERT_EQ(ringshot::bot::parseSkill(c.text, k), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(k.level, c.level) << c.text;
        EXPECT_EQ(k.name, c.name) << c.text;
        EXPECT_EQ(k.beginner(), std::string(c.name) == "beginner") << c.text;
    }
}

namespace {

// Dots as the game draws them: a flight from `from` at `v` (gravity straight down), folded
// back once at the wall it crosses.
std::vector<ringshot::bot::P2> drawnDots(ringshot::bot::P2 from, ringshot::bot::P2 v, int n,
                                         double wall, double spacing = 0.05) {
    std::vector<ringshot::bot::P2> dots;
    for (int k = 1; k <= n; ++k) {
        const double t = k * spacing;
        double x = from.x + v.x * t, y = from.y + v.y * t - 0.5 * 9.81 * t * t;
        if (x > wall) x -= 2 * (x - wall);
        if (x < -wall) x -= 2 * (x + wall);
        dots.push_back({x, y});
    }
    return dots;
}

}  // namespace

TEST(Bot, TheNoviceReadsTheDotsAsDrawnAndGuessesPastTheirEnd) {
    using ringshot::bot::P2;
    ringshot::bot::Rules rules;
    ringshot::bot::DotsAim aim(rules);
    ringshot::bot::Sight s;
    s.ball = {0, 0};
    s.station = {0, 0};
    s.wallX = 2.5;
    const P2 v{4, 9};
    auto at = [&](double t) { return P2{v.x * t, v.y * t - 0.5 * 9.81 * t * t}; };

    // Fourteen dots reach the goal: it is read where the drawn dots pass.
    s.dots = drawnDots(s.ball, v, 14, s.wallX);
    const P2 seenGoal = at(0.4) + P2{0, 0.3};
    auto r = aim.read(s, seenGoal, 0.5);
    ASSERT_TRUE(r.seen);
    EXPECT_FALSE(r.past);
    EXPECT_NEAR(r.at, 8.5, 1);
    EXPECT_LT(ringshot::bot::length(r.closest - at(r.at * 0.05)), 0.02);
    EXPECT_TRUE(r.enters);

    // Past the wall the dots fold back, and so does the reading.
    const P2 pastWall{2 * s.wallX - at(0.7).x, at(0.7).y};
    r = aim.read(s, pastWall, 0.5);
    EXPECT_EQ(r.folds, 1);
    EXPECT_LT(ringshot::bot::length(r.closest - pastWall), 0.02);

    // Four dots do not reach it: carried on with all their bend the guess is the flight; with
    // half of it, it runs high, as a player's guess does.
    s.dots = drawnDots(s.ball, {3, 6}, 4, s.wallX);
    const P2 far = P2{3 * 0.7, 6 * 0.7 - 0.5 * 9.81 * 0.49};
    r = aim.read(s, far, 1);
    EXPECT_TRUE(r.past);
    EXPECT_LT(ringshot::bot::length(r.closest - far), 0.02);
    r = aim.read(s, far, 0.5);
    EXPECT_GT(r.closest.y, far.y + 0.2);
    EXPECT_GT(ringshot::bot::length(r.closest - far), 0.2);

    // Through a barrier on the way: seen as blocked.
    s.dots = drawnDots(s.ball, v, 14, s.wallX);
    s.obstacles.push_back({at(0.2), 0.8, 0.2, 0, false, 0});
    EXPECT_TRUE(aim.read(s, seenGoal, 0.5).blocked);
}

TEST(Bot, ANoviceMissesWhatThePreviewDoesNotShowMoreOftenThanABeginner) {
    // High rings, slowly turning: a flight that takes longer than the preview shows. With one
    // dot there is no bend to see, and the novice aims too low; the beginner, who does not
    // read the dots, throws as well as ever.
    const std::string dir = tempDir("preview");
    const nlohmann::json steps = nlohmann::json::array({{{"name", "Far"},
                                                         {"startFrom", 1},
                                                         {"has2Guard", true},
                                                         {"rotateSpeeds", {20, -20}},
                                                         {"minHeightOfPositionTarget", 0.8},
                                                         {"maxHeightOfPositionTarget", 1}}});
    auto dataWith = [&](int dots) {
        const std::string file = dir + "/dots-" + std::to_string(dots) + ".json";
        std::ofstream(file) << nlohmann::json{{"LevelDesigner", {{"steps", steps}}},
                                              {"Trajectory", {{"dotsNumber", dots}}}}
                                   .dump();
        return file;
    };
    auto success = [&](const char* skill, const std::string& data) {
        int tries = 0, scored = 0;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            RunOptions o = options(skill, seed);
            o.seat.dataFile = data;
            o.maxThrows = 10;
            RunRecord r = ringshot::bot::playRun(o);
            EXPECT_EQ(r.problem, "") << skill << " seed " << seed;
            for (const auto& l : r.levelList)
                if (l.step == "Far") {
                    tries += l.tries;
                    scored += l.scored;
                }
        }
        return tries ? double(scored) / tries : 0.0;
    };
    const std::string one = dataWith(1), shipped = dataWith(14);
    const double noviceOne = success("novice", one), noviceAll = success("novice", shipped);
    const double beginnerOne = success("beginner", one);
    EXPECT_LT(noviceOne, noviceAll - 0.05) << noviceOne << " " << noviceAll;
    EXPECT_GT(beginnerOne, noviceOne + 0.15) << beginnerOne << " " << noviceOne;
}
