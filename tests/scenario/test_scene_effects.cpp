// The shipped effects in the built scene: the guard-hit burst and the new-record board.
#include <gtest/gtest.h>

#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/ui/UIManeger.h"
#include "platform/camera.h"
#include "platform/headless.h"
#include "platform/particles.h"
#include "platform/ui.h"
#include "scenario/shipped_scene.h"
#include "scene/GameScene.h"

namespace {

// Plays the built scene headless and judges its effects by what they leave behind: live particle
// counts, UI hit tests and the popup's text rectangles in screen pixels. The fixture lets four
// seconds pass after the base has built the scene, so the opening title cannot mix with what a
// test measures. Two tests start their effect by a direct call, the third earns its popup with a
// real throw; they step frames before reading results.
class SceneEffects : public scenario::ShippedScene {
  protected:
    SceneEffects() : ShippedScene(3) {}
    void SetUp() override {
        ShippedScene::SetUp();
        // A fatal assertion in the base leaves only the base's SetUp, so without this check the
        // frames would run on a scene that failed to build.
        if (HasFatalFailure()) return;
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
    // No particle of the first burst may have died yet; otherwise the doubled count below would
    // not prove that the second burst came out whole.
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

TEST_F(SceneEffects, ThePopupsWordsStandAboveTheRingTheyScoredIn) {
    // A first throw off the left wall: the points, a clean-throw word and a bounce word.
    platform::Camera& cam = *rt.engine().mainCamera();
    const platform::Vec2 from = cam.worldToScreenPoint({-1.4063f, -0.5f, 0});
    const platform::Vec2 to = cam.worldToScreenPoint({-0.6063f, -2.1f, 0});
    rt.pointerDown(from);
    rt.frame();
    // The fraction runs from 1/18 to 1, so the last move lands exactly on `to`: 0.8 right and 1.6
    // down, which throws the ball up and to the left.
    for (int i = 1; i <= 18; ++i) {
        rt.pointerMove(from + (to - from) * (i / 18.0f));
        rt.frame();
    }
    rt.pointerUp();
    platform::GameObject& layer = scene.popups->gameObject();
    // The limit of 600 frames turns a throw that scores nothing into a failed assertion instead of
    // an endless loop.
    for (int i = 0; i < 600 && layer.childCount() == 0; ++i) rt.frame();
    ASSERT_EQ(layer.childCount(), 1);
    rt.runSeconds(0.8);  // every line in
    const platform::Canvas& canvas = *layer.getComponent<platform::Canvas>();
    platform::GameObject* ring = scene.levelDesigner->station;  // the ring it landed in
    const platform::Vec3 top = ring->position() + platform::Vec3{0, 0.645f, 0};
    const float ringTop = cam.worldToScreenPoint(top).y;
    int lines = 0;
    platform::GameObject& popup = *layer.child(0);
    for (int k = 0; k < popup.childCount(); ++k) {
        platform::GameObject& line = *popup.child(k);
        auto* text = line.getComponent<platform::Text>();
        if (!text || !line.activeInHierarchy() || text->text().empty()) continue;
        ++lines;
        const platform::Rect r = line.getComponent<platform::RectTransform>()->canvasRect();
        const float bottom = r.y * canvas.scaleFactor();  // canvas units to screen pixels
        EXPECT_GT(bottom, ringTop) << text->text();
        EXPECT_GT(text->outlineWidth, 0) << text->text();
    }
    // Without this count the loop would also pass if no line were shown.
    EXPECT_EQ(lines, 3);
}
