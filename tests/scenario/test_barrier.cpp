// A ball that lands gently on a barrier slides off it instead of resting there for good.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/targets/Target.h"
#include "scenario/autoplay.h"

TEST(Barrier, ABallDroppedOnItDoesNotStayThere) {
    auto dir =
        std::filesystem::temp_directory_path() / ("ringshot-barrier-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto data = (dir / "steps.json").string();
    std::ofstream(data) << R"({"LevelDesigner": {"steps": [{"name": "b", "startFrom": 1,
        "has2Guard": true, "rotateSpeeds": [20], "probabilityOfBarrierExistence": "always",
        "minHeightBarrier": 0.2, "maxHeightBarrier": 0.3, "barrierSizes": [1],
        "minHeightOfPositionTarget": 0.3, "maxHeightOfPositionTarget": 0.5}]}})";
    platform::HeadlessRuntime::Options o;
    o.seed = 2;
    platform::HeadlessRuntime rt(o);
    ringshot::GameDataFiles files = ringshot::defaultDataFiles();
    files.overrides = data;
    nlohmann::json doc, animations;
    platform::DataIssues issues;
    ASSERT_TRUE(ringshot::loadGameData(files, doc, animations, issues));
    ringshot::GameScene scene = ringshot::buildGameScene(rt.engine(), doc, animations, issues);
    ASSERT_TRUE(issues.ok());
    scenario::AutoPlayer player(rt, scene);
    ASSERT_TRUE(player.waitUntilReady());
    ASSERT_TRUE(player.throwBall());
    ASSERT_TRUE(player.waitUntilReady());
    auto* t = scene.levelDesigner->target->getComponent<Target>();
    ASSERT_TRUE(t->_isBarrierSeted);
    rt.runFrames(30);  // the barrier grows to its size
    platform::Vec3 top = t->_barrier->position() + platform::Vec3{0.08f, 0.5f, 0};
    scene.ball->gameObject().setPosition(top);
    scene.ball->SetActiveRb(true);
    rt.runSeconds(3);
    // It slid off and fell back to its station (or past it), never resting on the bar.
    EXPECT_LT(scene.ball->humanPos().y, t->_barrier->position().y - 0.2f);
}
