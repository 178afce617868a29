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
    // Beginners and in-between players from the first level and from every step, each run
    // to its end: restarts, continues and advertisements included.
    int throws = 0, runs = 0, continues = 0;
    std::set<std::string> steps;
    const int starts[] = {0, 0, 12, 35, 70, 120, 200};
    for (int i = 0; i < 35; ++i) {
        RunOptions o = options(i % 2 ? "0.5" : "beginner", 100 + i);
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
    RunOptions o = options("0.5", 11);
    o.keepScript = true;
    o.maxThrows = 8;
    o.seat.startScore = 35;
    RunRecord r = ringshot::bot::playRun(o);
    ASSERT_GT(r.throws, 0);

    ringshot::HeadlessOptions cli;
    cli.seed = 11;
    cli.startScore = 35;
    cli.replayFile = tempDir("replay") + "/run.txt";
    std::ofstream(cli.replayFile) << r.script;
    auto replay = scenario::run("state\n", cli);
    ASSERT_EQ(replay.status, 0) << replay.err;
    auto s = replay.last();
    EXPECT_EQ(s["frame"], r.frames);
    EXPECT_EQ(s["bestScore"], r.score);  // the run's score when it ended
    EXPECT_GT(r.score, 35);
    // Everything the state shows, to the last bit of every float.
    EXPECT_EQ(s, r.endState);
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
