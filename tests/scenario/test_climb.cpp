// A whole climb: an aiming player throws level after level through barriers and glides; the
// script it writes replays through the command line to the same result.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game/targets/Barrier.h"
#include "game/targets/Target.h"
#include "game/ui/UIManeger.h"
#include "scenario/autoplay.h"
#include "scenario/scenario.h"
#include "scenario/shipped_scene.h"
#include "scene/headless/GameState.h"

namespace {

// Steps that bring barriers and glides early, so a short run meets them all.
const char* kSteps = R"({"LevelDesigner": {"steps": [
  {"name": "two", "startFrom": 1, "has2Guard": true, "rotateSpeeds": [20, -20],
   "minHeightOfPositionTarget": 0.2, "maxHeightOfPositionTarget": 0.5},
  {"name": "barrier", "startFrom": 5, "has2Guard": true, "has3Guard": true,
   "rotateSpeeds": [25, -25], "probabilityOfBarrierExistence": "always",
   "minHeightBarrier": 0.1, "maxHeightBarrier": 0.3, "barrierSizes": [0.6],
   "minHeightOfPositionTarget": 0.3, "maxHeightOfPositionTarget": 0.6},
  {"name": "glide", "startFrom": 12, "has2Guard": true, "rotateSpeeds": [20],
   "ProbabilityValueOfIsMoveTarget": "always", "minRangeOfSpaceMove": [0.2, 0],
   "maxRangeOfSpaceMove": [0.35, 0], "smoothTimesForMove": [1.5],
   "minHeightOfPositionTarget": 0.2, "maxHeightOfPositionTarget": 0.5}
]}})";

// Steps whose every level is left to chance: guard counts, barriers, their motion, glides.
const char* kChanceSteps = R"({"LevelDesigner": {"steps": [
  {"name": "chance", "startFrom": 1, "has2Guard": true, "has3Guard": true, "has4Guard": true,
   "rotateSpeeds": [20, -20, 30], "probabilityOfBarrierExistence": "medium",
   "ProbabilityOfCanMoveBarrier": "medium", "probabilityOfCanScaleBarrier": "few",
   "scalingValue": 0.2, "minHeightBarrier": 0.1, "maxHeightBarrier": 0.3,
   "barrierSizes": [0.5, 0.7], "ProbabilityValueOfIsMoveTarget": "few",
   "minRangeOfSpaceMove": [0.2, 0], "maxRangeOfSpaceMove": [0.35, 0],
   "smoothTimesForMove": [1.5, 2], "minHeightOfPositionTarget": 0.2,
   "maxHeightOfPositionTarget": 0.5}
]}})";

std::string dataFile(const char* name = "climb.json", const char* steps = kSteps) {
    return scenario::writeOverrides(name, steps);
}

// What chance decided for a level, as the state shows it.
nlohmann::json drawn(const nlohmann::json& state) {
    return {{"target", state["target"]}, {"ball", state["ball"]["color"]}};
}

// Plays `throws` aimed throws on seed `seed`, going on after every miss; returns the level
// each throw was made at and the script of the whole run, with a `state` before each throw.
std::pair<std::vector<nlohmann::json>, std::string> playLevels(const std::string& steps,
                                                               uint64_t seed, int throws) {
    scenario::Game game(seed, steps);
    EXPECT_TRUE(game.loaded);
    EXPECT_TRUE(game.issues.ok());
    platform::HeadlessRuntime& rt = game.rt;
    ringshot::GameScene& scene = game.scene;
    scenario::AutoPlayer player(rt, scene);
    std::vector<nlohmann::json> levels;
    for (int i = 0; i < throws; ++i) {
        if (!player.waitUntilReady()) break;
        levels.push_back(drawn(ringshot::gameState(scene, rt.engine())));
        player.writeState();
        if (!player.throwBall()) break;
        player.run(150);
        if (!scene.ui->_isLossMenuShowed) continue;
        if (player.click("ContinueBtnClick")) {
            player.rewardAd();
        } else {
            EXPECT_TRUE(player.click("RestartBtnClick") || player.click("NothanksBtnClick"));
            player.closeAd();
        }
    }
    return {levels, player.script()};
}

}  // namespace

TEST(Climb, AnAimingPlayerClimbsThroughBarriersAndGlides) {
    const std::string steps = dataFile();
    std::string script;
    nlohmann::json end;
    {
        scenario::Game game(5, steps);
        ASSERT_TRUE(game.loaded);
        ASSERT_TRUE(game.issues.ok()) << game.issues.errors.front();
        platform::HeadlessRuntime& rt = game.rt;
        ringshot::GameScene& scene = game.scene;

        scenario::AutoPlayer player(rt, scene);
        bool sawBarrier = false, sawGlide = false;
        int scored = 0, lastScore = 0;
        for (int throwNo = 0; throwNo < 24 && scored < 10; ++throwNo) {
            ASSERT_TRUE(player.waitUntilReady()) << "throw " << throwNo;
            auto* t = scene.levelDesigner->target->getComponent<Target>();
            sawBarrier |= t->obstacle(Barrier::kind) != nullptr;
            sawGlide |= t->_canMove;
            ASSERT_TRUE(player.throwBall());
            player.run(150);
            int score = scene.gameManeger->_score;
            if (score > lastScore) ++scored;
            lastScore = score;
            if (!scene.ui->_isLossMenuShowed) continue;
            // A miss after the first score: watch the advertisement to go on, or start again.
            if (player.click("ContinueBtnClick")) {
                player.rewardAd();
            } else {
                ASSERT_TRUE(player.click("RestartBtnClick") || player.click("NothanksBtnClick"));
                player.closeAd();  // the interstitial the restart showed
                lastScore = 0;
            }
        }
        EXPECT_GE(scored, 8);
        EXPECT_TRUE(sawBarrier);
        EXPECT_TRUE(sawGlide);
        script = player.script();
        end = ringshot::gameState(scene, rt.engine());
    }  // the game's managers are single instances: one game at a time

    // The same throws from standard input give the same game.
    ringshot::HeadlessOptions cli;
    cli.seed = 5;
    cli.dataFile = steps;
    auto replay = scenario::run(script + "state\n", cli);
    EXPECT_EQ(replay.last()["score"], end["score"]);
    EXPECT_EQ(replay.last()["ball"], end["ball"]);
}

TEST(Climb, ARestartFromALaterLevelGivesTheFirstLevelOfAFreshRun) {
    // Turning pairs of guards first, then three: the ring that was the target of the second
    // level is the target again, with three guards, at the fifth, where the run restarts.
    const std::string steps =
        scenario::writeOverrides("restart.json", R"({"LevelDesigner": {"steps": [
      {"name": "two", "startFrom": 1, "has2Guard": true, "rotateSpeeds": [60, -60],
       "minHeightOfPositionTarget": 0.2, "maxHeightOfPositionTarget": 0.4},
      {"name": "three", "startFrom": 3, "has3Guard": true, "rotateSpeeds": [30, -30],
       "minHeightOfPositionTarget": 0.2, "maxHeightOfPositionTarget": 0.4}]}})");

    // The first level as a run sees it: a fresh start, then after a restart from level 4.
    auto firstLevel = [&](bool restart) {
        scenario::Game game(3, steps);
        EXPECT_TRUE(game.loaded);
        platform::HeadlessRuntime& rt = game.rt;
        ringshot::GameScene& scene = game.scene;
        scenario::AutoPlayer player(rt, scene);
        rt.runSeconds(4);
        if (restart) {
            while (scene.gameManeger->_numberLevel < 4) {
                EXPECT_TRUE(player.waitUntilReady());
                EXPECT_TRUE(player.throwBall());
                player.run(150);
                if (scene.ui->_isLossMenuShowed) {
                    ADD_FAILURE() << "missed at level " << scene.gameManeger->_numberLevel;
                    return nlohmann::json();
                }
            }
            EXPECT_TRUE(player.waitUntilReady());
            EXPECT_TRUE(player.click("PauseBtnClick"));
            player.run(30);  // the menu comes in
            EXPECT_TRUE(player.click("RestartBtnClick"));
            player.closeAd();
            rt.runSeconds(4);
        }
        // A while later: the pair of guards stands still where a fresh run has it.
        nlohmann::json a = ringshot::gameState(scene, rt.engine());
        rt.runSeconds(1);
        nlohmann::json b = ringshot::gameState(scene, rt.engine());
        EXPECT_EQ(a["target"], b["target"]);
        nlohmann::json level;
        for (const char* key : {"station", "target", "step", "score", "numberLevel", "dragArea"})
            level[key] = b[key];
        level["nextTarget"] = b["nextTarget"]["scale"];
        for (const char* key : {"x", "y", "simulated"}) level["ball"][key] = b["ball"][key];
        return level;
    };
    nlohmann::json fresh = firstLevel(false);
    nlohmann::json restarted = firstLevel(true);
    EXPECT_EQ(restarted, fresh) << "fresh:     " << fresh.dump()
                                << "\nrestarted: " << restarted.dump();
    EXPECT_EQ(fresh["target"]["rotation"], 30.0);
}

TEST(Climb, ASeedDecidesEveryLevelOfARunAndItsReplay) {
    const std::string steps = dataFile("chance.json", kChanceSteps);
    auto [levels, script] = playLevels(steps, 11, 12);
    ASSERT_EQ(levels.size(), 12u);
    // Chance did decide: the levels are not all alike.
    std::set<std::string> kinds;
    for (const auto& l : levels) kinds.insert(l.dump());
    EXPECT_GT(kinds.size(), 3u);

    // The same seed in a second game in the same process draws the same levels.
    EXPECT_EQ(playLevels(steps, 11, 12).first, levels);
    // Another seed draws others.
    EXPECT_NE(playLevels(steps, 12, 12).first, levels);

    // The script through the command line, on the same seed, meets the same levels.
    ringshot::HeadlessOptions cli;
    cli.seed = 11;
    cli.dataFile = steps;
    std::vector<nlohmann::json> replayed;
    for (const auto& state : scenario::run(script, cli).states()) replayed.push_back(drawn(state));
    EXPECT_EQ(replayed, levels);
}
