// A ball that lands gently on a barrier slides off it instead of resting there for good.
#include <gtest/gtest.h>

#include "game/targets/Barrier.h"
#include "game/targets/Target.h"
#include "game/ui/UIManeger.h"
#include "scenario/autoplay.h"
#include "scenario/shipped_scene.h"

TEST(Barrier, ABallDroppedOnItDoesNotStayThere) {
    scenario::Game game(
        2, scenario::writeOverrides("barrier.json",
                                    R"({"LevelDesigner": {"steps": [{"name": "b", "startFrom": 1,
        "has2Guard": true, "rotateSpeeds": [20], "probabilityOfBarrierExistence": "always",
        "minHeightBarrier": 0.2, "maxHeightBarrier": 0.3, "barrierSizes": [1],
        "minHeightOfPositionTarget": 0.3, "maxHeightOfPositionTarget": 0.5}]}})"));
    ASSERT_TRUE(game.loaded);
    ASSERT_TRUE(game.issues.ok());
    platform::HeadlessRuntime& rt = game.rt;
    ringshot::GameScene& scene = game.scene;
    scenario::AutoPlayer player(rt, scene);
    ASSERT_TRUE(player.waitUntilReady());
    ASSERT_TRUE(player.throwBall());
    ASSERT_TRUE(player.waitUntilReady());
    auto* t = scene.levelDesigner->target->getComponent<Target>();
    ASSERT_TRUE(t->obstacle(Barrier::kind));
    rt.runFrames(30);  // the barrier grows to its size
    platform::Vec3 top = t->obstacle(Barrier::kind)->position() + platform::Vec3{0.08f, 0.5f, 0};
    scene.ball->gameObject().setPosition(top);
    scene.ball->SetActiveRb(true);
    rt.runSeconds(3);
    // It slid off and fell back to its station (or past it), never resting on the bar.
    EXPECT_LT(scene.ball->humanPos().y, t->obstacle(Barrier::kind)->position().y - 0.2f);
}

// A continue drops the ball back onto its station; a barrier standing low above that station
// must not catch it on the way (nor hold it inside itself), or the player is stranded.
TEST(Barrier, AContinueUnderALowBarrierBringsTheBallBackToItsStation) {
    const std::string steps = scenario::writeOverrides(
        "barrier-low.json", R"({"LevelDesigner": {"steps": [{"name": "low", "startFrom": 1,
        "has2Guard": true, "rotateSpeeds": [20], "probabilityOfBarrierExistence": "always",
        "minHeightBarrier": 0, "maxHeightBarrier": 0.05, "barrierSizes": [1],
        "minHeightOfPositionTarget": 0.6, "maxHeightOfPositionTarget": 0.7}]}})");
    int stranded = 0, tried = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        scenario::Game game(seed, steps);
        ASSERT_TRUE(game.loaded);
        platform::HeadlessRuntime& rt = game.rt;
        ringshot::GameScene& scene = game.scene;
        scenario::AutoPlayer player(rt, scene);
        ASSERT_TRUE(player.waitUntilReady());
        ASSERT_TRUE(player.throwBall());
        ASSERT_TRUE(player.waitUntilReady());
        if (scene.gameManeger->_numberLevel != 1) continue;
        // Only a barrier over the station's column can catch the dropped ball.
        auto* t = scene.levelDesigner->target->getComponent<Target>();
        float dx =
            t->obstacle(Barrier::kind)->position().x - scene.levelDesigner->station->position().x;
        if (std::fabs(dx) > 0.6f) continue;
        ++tried;
        rt.runSeconds(1);  // the station's guards have gone, the barrier has grown
        // A throw straight down is lost; the continue is taken and the advertisement watched.
        platform::Vec2 b = scene.ball->humanPos();
        platform::Camera& cam = *rt.engine().mainCamera();
        platform::Vec2 from = cam.worldToScreenPoint({b.x, b.y, 0});
        platform::Vec2 to = cam.worldToScreenPoint({b.x, b.y + 1.5f, 0});
        rt.pointerDown(from);
        rt.runFrames(2);
        rt.pointerMove(to);
        rt.runFrames(2);
        rt.pointerUp();
        rt.runSeconds(3);
        ASSERT_TRUE(scene.ui->_isLossMenuShowed);
        ASSERT_TRUE(player.click("ContinueBtnClick"));
        player.rewardAd();
        rt.runSeconds(4);
        bool home = scene.gameManeger->_dragBtn->activeSelf() &&
                    platform::Vec2::distance(scene.ball->humanPos(),
                                             scene.levelDesigner->station->position().xy()) < 1e-3f;
        if (!home) ++stranded;
    }
    EXPECT_GT(tried, 0);
    EXPECT_EQ(stranded, 0) << "of " << tried;
}
