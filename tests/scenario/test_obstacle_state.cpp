// What `state` shows of the obstacles: the barrier as drawn and the two ends of a glide.
#include <gtest/gtest.h>

#include "scenario/autoplay.h"
#include "scenario/shipped_scene.h"
#include "scene/headless/GameState.h"

TEST(ObstacleState, TheBarrierAndTheGlideAreShownWhereTheyAre) {
    scenario::Game game(4, scenario::writeOverrides("obstacles.json",
                                                    R"({"LevelDesigner": {"steps": [{"name": "both",
        "startFrom": 1, "has2Guard": true, "rotateSpeeds": [20],
        "probabilityOfBarrierExistence": "always", "minHeightBarrier": 0.2,
        "maxHeightBarrier": 0.3, "barrierSizes": [0.6], "ProbabilityOfCanMoveBarrier": "always",
        "ProbabilityValueOfIsMoveTarget": "always", "minRangeOfSpaceMove": [0.3, 0.1],
        "maxRangeOfSpaceMove": [0.4, 0.2], "smoothTimesForMove": [1],
        "minHeightOfPositionTarget": 0.3, "maxHeightOfPositionTarget": 0.5}]}})"));
    ASSERT_TRUE(game.loaded);
    ASSERT_TRUE(game.issues.ok());
    platform::HeadlessRuntime& rt = game.rt;
    ringshot::GameScene& scene = game.scene;

    // The first level has neither.
    rt.runSeconds(3);
    nlohmann::json first = ringshot::gameState(scene, rt.engine());
    EXPECT_TRUE(first["barriers"].empty());
    EXPECT_TRUE(first["target"]["glide"].is_null());

    scenario::AutoPlayer player(rt, scene);
    ASSERT_TRUE(player.waitUntilReady());
    ASSERT_TRUE(player.throwBall());
    ASSERT_TRUE(player.waitUntilReady());
    rt.runFrames(60);  // the barrier grows to its full size
    for (int sample = 0; sample < 3; ++sample, rt.runFrames(17)) {
        nlohmann::json s = ringshot::gameState(scene, rt.engine());
        ASSERT_EQ(s["barriers"].size(), 1u);
        const nlohmann::json& b = s["barriers"][0];
        EXPECT_NEAR(b["width"].get<double>(), 1.2 * 0.6, 1e-3);  // the sprite times the size
        EXPECT_NEAR(b["height"].get<double>(), 0.24 * 0.6, 1e-3);
        EXPECT_EQ(b["angle"].get<double>(), 0.0);
        // The barrier follows the gliding ring on the line from the station to it.
        double sx = s["station"]["x"], sy = s["station"]["y"];
        double tx = s["target"]["x"], ty = s["target"]["y"];
        double bx = b["x"], by = b["y"];
        EXPECT_GT(by, sy);
        EXPECT_LT(by, ty);
        EXPECT_NEAR((bx - sx) * (ty - sy), (tx - sx) * (by - sy), 1e-2);
        // The ring stands on its dotted path, between the two ends.
        ASSERT_TRUE(s["target"]["glide"].is_array());
        double ax = s["target"]["glide"][0][0], ay = s["target"]["glide"][0][1];
        double cx = s["target"]["glide"][1][0], cy = s["target"]["glide"][1][1];
        EXPECT_NEAR((tx - ax) * (cy - ay), (ty - ay) * (cx - ax), 1e-2);
        EXPECT_LE((tx - ax) * (tx - cx) + (ty - ay) * (ty - cy), 0.02);
        EXPECT_GT(std::hypot(cx - ax, cy - ay), 0.5);
    }
}
