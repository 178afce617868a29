// The shipped effects in the built scene: the guard-hit burst and the new-record board.
#include <gtest/gtest.h>

#include "app/scene/GameScene.h"
#include "game/effects/VFXManeger.h"
#include "game/ui/UIManeger.h"
#include "platform/headless.h"
#include "platform/particles.h"
#include "platform/ui.h"

namespace {

class SceneEffects : public ::testing::Test {
  protected:
    platform::HeadlessRuntime rt{options()};
    ringshot::GameScene scene;

    static platform::HeadlessRuntime::Options options() {
        platform::HeadlessRuntime::Options o;
        o.seed = 3;
        return o;
    }
    void SetUp() override {
        nlohmann::json data, animations;
        platform::DataIssues issues;
        ASSERT_TRUE(ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues));
        scene = ringshot::buildGameScene(rt.engine(), data, animations, issues);
        ASSERT_TRUE(issues.ok());
        rt.runSeconds(4);  // the opening title has played
    }
};

constexpr platform::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

}  // namespace

TEST_F(SceneEffects, EveryGuardHitBurstsEvenWhileTheLastBurstStillFlies) {
    platform::ParticleSystem& ps = *scene.vfx->_ballToGuardVFX;
    scene.vfx->PlayBallToGuardVFX({0, 0}, kRed, kGreen);
    rt.frame();
    const int first = ps.particleCount();
    ASSERT_GT(first, 0);
    rt.runFrames(12);  // the ball bounces straight onto the next guard
    ASSERT_EQ(ps.particleCount(), first);
    scene.vfx->PlayBallToGuardVFX({1, 1}, kRed, kBlue);
    rt.frame();
    EXPECT_EQ(ps.particleCount(), 2 * first);
}

TEST_F(SceneEffects, TheNewRecordBoardBurstsWithoutCatchingThePressesOfTheNextThrow) {
    scene.dragArea->setActive(true);  // play goes on under the board
    scene.ui->PlayNewRecordVFX();
    rt.runFrames(30);
    EXPECT_GT(scene.ui->_newRecordVfxPs->particleCount(), 0);
    const platform::Vec2 size = rt.engine().screenSize();
    for (float y : {0.25f, 0.5f, 0.75f}) {
        auto hit = rt.engine().ui().hitTest({size.x * 0.5f, size.y * y});
        EXPECT_TRUE(hit.area) << "at " << y << " of the height: " << (hit.hit ? hit.hit->name : "");
    }
}
