// The score popup and the hit particles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/audio/AudioAndVibrationManeger.h"
#include "game/effects/ScoreReceiveVFX.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/trace.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/ui.h"

using namespace platform;

namespace {

using Names = std::vector<std::string>;

using gametest::Trace;

// Blue is half transparent on purpose: the burst test checks that its particles come out opaque
// all the same.
constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 0.5f}, kGreen{0, 1, 0, 1}, kGold{1, 0.8f, 0, 1};

// Builds by hand what a popup needs: a camera, a canvas with the manager, a popup template, a
// target to follow and the sounds its animation asks for. Trace stands above engine because
// services() hands out its address while engine is being built.
class ScoreReceiveVFXTest : public ::testing::Test {
  protected:
    Trace trace;
    Engine engine{services()};
    EngineServices services() {
        EngineServices s;
        s.recorder = &trace;
        return s;
    }
    Camera* cam = nullptr;
    Canvas* canvas = nullptr;
    ScoreReceiveVFXManeger* manager = nullptr;
    ScoreReceiveVFX* templ = nullptr;
    GameObject* target = nullptr;

    void SetUp() override {
        // Swallows log messages; no test of this fixture looks at them.
        engine.log().setSink([](LogLevel, std::string_view) {});
        Scene& s = engine.scene();
        auto& camObj = s.createObject("Main Camera");
        camObj.setPosition({0, 0, -10});
        cam = &camObj.addComponent<Camera>();

        auto& layer = s.createObject("Score VFX canvas");
        canvas = &layer.addComponent<Canvas>();
        manager = &layer.addComponent<ScoreReceiveVFXManeger>();

        // The popup template: root with rectangle, animator and popup, three texts and a ring.
        Template t = s.createTemplate("Score popup");
        GameObject& root = *t.root();
        auto& rect = root.addComponent<RectTransform>();
        // With both anchors in the corner, anchoredPosition is measured from the canvas origin, so
        // it can be compared directly with the result of onCanvas().
        rect.anchorMin = rect.anchorMax = {0, 0};
        root.addComponent<Animator>();
        templ = &root.addComponent<ScoreReceiveVFX>();
        templ->_totalReceiveScoreTxt =
            &s.createObject("Total", &root).addComponent<Text>(std::string("+0"));
        // The placeholder text lets a test see that a line was left untouched: a popup without an
        // excellent or a jump still reads "template" there.
        templ->_excellentTxt =
            &s.createObject("Excellent", &root).addComponent<Text>(std::string("template"));
        templ->_jumpTxt =
            &s.createObject("Jump", &root).addComponent<Text>(std::string("template"));
        templ->_ringVfxImg = &s.createObject("Ring", &root).addComponent<Image>();
        templ->_excellentWord = "Harika!";
        // The "many" wordings end in a multiplication sign and a space because the count is
        // appended directly: three excellents give "Efsane! × 3".
        templ->_excellentManyWord = "Efsane! \u00D7 ";
        templ->_jumpWord = "Vaov!";
        templ->_jumpManyWord = "Vaaov!!! \u00D7 ";
        manager->ScoreReceiveVFXTemplate = t;

        target = &s.createObject("Target");
        target->setPosition({1.125f, 2, 0});

        auto& audioObj = s.createObject("Audio");
        auto& audio = audioObj.addComponent<AudioAndVibrationManeger>();
        // These are the names the popup's animation events play. The entries are added before the
        // first frame, since players are created then.
        for (const char* n :
             {"Total VFX Score Receive", "Excellent VFX Score Receive", "jump VFX Score Receive"}) {
            Sound e;
            e.name = n;
            e.audioType = AudioType::Sound;
            audio._sounds.push_back(e);
        }
        engine.frame(1.0f / 60);
        // take() empties the list, so each test starts without the triggers recorded during
        // set-up.
        trace.take(TraceEvent::Kind::Trigger);
    }

    ScoreReceiveVFX& show(int32_t score, int32_t excellent, int32_t jump, Color c = kRed) {
        manager->ShowNewScoreReceiveVFX(*target, c, score, excellent, jump);
        // A new popup is added as the manager's last child, so the newest one is found there even
        // while older ones are still showing. The returned reference is good only until that popup
        // is destroyed.
        GameObject& popup = *manager->gameObject().child(manager->gameObject().childCount() - 1);
        return *popup.getComponent<ScoreReceiveVFX>();
    }
    // Where a world point shows on the canvas: viewport fraction times canvas size.
    Vec2 onCanvas(Vec3 world) const {
        Vec3 c = cam->gameObject().position();
        Vec2 half = cam->halfExtents();
        Vec2 size = canvas->size();
        // A point at the camera's own x gives 0 / (2 x half.x) + 0.5 = 0.5, the middle of the
        // canvas; one at the right edge of the view gives 1, the full width.
        return {((world.x - c.x) / (2 * half.x) + 0.5f) * size.x,
                ((world.y - c.y) / (2 * half.y) + 0.5f) * size.y};
    }
};

}  // namespace

TEST_F(ScoreReceiveVFXTest, TextsAndShowAnimationFollowTheCounts) {
    struct Case {
        int32_t excellent, jump, score;
        const char *total, *excellentLine, *jumpLine, *trigger;
    };
    // A count of 0 leaves its line alone, 1 uses the single wording and more uses the "many"
    // wording with the number. The trigger depends on which counts are above 0, not on their size.
    // Trigger names must match to the letter, including the double space before "+ Jump".
    const Case cases[] = {
        {0, 0, 1, "+1", "template", "template", "Totall score receive (show)"},
        {1, 0, 2, "+2", "Harika!", "template", "Totall score receive + Excellent (show)"},
        {3, 0, 4, "+4", "Efsane! \u00D7 3", "template", "Totall score receive + Excellent (show)"},
        {0, 1, 2, "+2", "template", "Vaov!", "Totall score receive + Jump (show)"},
        {0, 2, 3, "+3", "template", "Vaaov!!! \u00D7 2", "Totall score receive + Jump (show)"},
        {2, 1, 6, "+6", "Efsane! \u00D7 2", "Vaov!",
         "Totall score receive + Excellent  + Jump (show)"},
        {1, 3, 8, "+8", "Harika!", "Vaaov!!! \u00D7 3",
         "Totall score receive + Excellent  + Jump (show)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        ScoreReceiveVFX& p = show(c.score, c.excellent, c.jump, kGold);
        EXPECT_EQ(p._totalReceiveScoreTxt->text(), c.total);
        EXPECT_EQ(p._excellentTxt->text(), c.excellentLine);
        EXPECT_EQ(p._jumpTxt->text(), c.jumpLine);
        EXPECT_EQ(p._ringVfxImg->color, kGold);
        // take() also clears the list, so each round proves that exactly one trigger was fired for
        // its own popup, although earlier popups are still there.
        EXPECT_EQ(trace.take(TraceEvent::Kind::Trigger), Names{c.trigger});
        EXPECT_TRUE(p._canShowingScoreVFX);
    }
}

// Two popups are alive at once. Had a copy kept the template's pointers to its texts, both would
// write into the same template children and the last score would win.
TEST_F(ScoreReceiveVFXTest, EachCopyFillsItsOwnChildrenAndLeavesTheTemplateAlone) {
    ScoreReceiveVFX& a = show(2, 1, 0);
    ScoreReceiveVFX& b = show(3, 0, 2);
    EXPECT_EQ(&a._excellentTxt->gameObject(), a.gameObject().find("Excellent"));
    EXPECT_EQ(&b._jumpTxt->gameObject(), b.gameObject().find("Jump"));
    EXPECT_EQ(a._totalReceiveScoreTxt->text(), "+2");
    EXPECT_EQ(b._totalReceiveScoreTxt->text(), "+3");
    EXPECT_EQ(a._jumpTxt->text(), "template");
    EXPECT_EQ(templ->_totalReceiveScoreTxt->text(), "+0");
    EXPECT_EQ(templ->_excellentTxt->text(), "template");
    // The template leaves canvas and camera unset, so each popup has to find them itself.
    EXPECT_EQ(a._scoreVFXCanvas, canvas);
    EXPECT_EQ(a._cam, cam);
    EXPECT_EQ(a._rectTransform, a.gameObject().getComponent<RectTransform>());
}

TEST_F(ScoreReceiveVFXTest, PopupSitsInTheCornerUntilItsFirstPhysicsStepThenFollowsTheTarget) {
    ScoreReceiveVFX& p = show(1, 0, 0);
    auto* rect = p.gameObject().getComponent<RectTransform>();
    // Shown before its first frame: the canvas size is not known yet.
    EXPECT_EQ(rect->anchoredPosition, Vec2(0, 0));
    // This frame brings the canvas size and the first physics step, so the popup jumps from the
    // corner to the target's place.
    engine.frame(1.0f / 60);
    EXPECT_EQ(p._uiScreenSize, canvas->size());
    Vec2 first = onCanvas(target->position());
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, first.x);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, first.y);

    // The camera climbs to the new station: the popup slides down the screen with its ring.
    cam->gameObject().setPosition({0, 3, -10});
    engine.frame(1.0f / 60);
    Vec2 moved = onCanvas(target->position());
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, moved.y);
    // The target stands still while the view rises by 3 units, so it appears lower on the canvas.
    EXPECT_LT(moved.y, first.y);
    EXPECT_EQ(p._posInUi, rect->anchoredPosition);

    // Paused: no physics step, the popup stays where it is.
    engine.time().setTimeScale(0);
    // The camera goes back to its first place, where following the target would give first.y
    // again; keeping moved.y shows that no step ran.
    cam->gameObject().setPosition({0, 0, -10});
    engine.frame(1.0f / 60);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, moved.y);
}

TEST_F(ScoreReceiveVFXTest, AnimationEventsPlayTheLineSoundsAndTheLastOneRemovesThePopup) {
    ScoreReceiveVFX& p = show(4, 1, 1);
    GameObject& popup = p.gameObject();
    // The events are sent by method name, as an animation clip would do it; a true result means
    // that a component on the popup took the message.
    for (const char* event : {"PlayTotalVFXSound", "PlayExcellentVFXSound", "PlayJumpVFXSound"})
        EXPECT_TRUE(popup.sendMessage(event)) << event;
    EXPECT_EQ(trace.take(TraceEvent::Kind::AudioStart),
              (Names{"Total VFX Score Receive", "Excellent VFX Score Receive",
                     "jump VFX Score Receive"}));
    EXPECT_TRUE(popup.sendMessage("StopShowingScoreVFX"));
    // The removal is checked after a frame, by which time the popup has left the manager. p and
    // popup must not be used beyond this point.
    engine.frame(1.0f / 60);
    EXPECT_EQ(manager->gameObject().childCount(), 0);
}

// ---- hit particles ----

class VFXManegerTest : public ::testing::Test {
  protected:
    Engine engine;
    ParticleSystem* emitter = nullptr;
    VFXManeger* vfx = nullptr;

    void SetUp() override {
        auto& o = engine.scene().createObject("Ball to guard VFX");
        emitter = &o.addComponent<ParticleSystem>();
        // Keeps the emitter silent until a hit, so the test can tell that the manager started it.
        emitter->playOnAwake = false;
        emitter->looping = false;
        emitter->duration = 0.01f;
        // With no steady rate, every particle comes from the burst of 40 at time 0, and a lifetime
        // of 2 s keeps the first burst alive through the second.
        emitter->rateOverTime = 0;
        emitter->bursts = {{0, 40}};
        emitter->startLifetime = 2;
        // In world space the particles already in flight stay put when the emitter is moved to the
        // next contact.
        emitter->simulationSpace = SimulationSpace::World;
        auto& m = engine.scene().createObject("VFX").addComponent<VFXManeger>();
        // Has to be set before the first frame below, after which the manager is expected to hold
        // the emitter in its second field as well.
        m._ballToGuardVFX = emitter;
        vfx = &m;
        engine.frame(1.0f / 60);
    }
    // Leaves alpha out, because kBlue is half transparent while the particles made from it are
    // opaque.
    static bool sameRgb(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
};

TEST_F(VFXManegerTest, BurstStartsAtTheContactInSteppedBallAndGuardColours) {
    ASSERT_EQ(VFXManeger::Instance, vfx);
    EXPECT_EQ(vfx->_ballToGuardVfxMainModule, emitter);
    EXPECT_FALSE(emitter->isPlaying());

    vfx->PlayBallToGuardVFX({1.5f, -2}, kRed, kBlue);
    EXPECT_EQ(emitter->gameObject().position(), Vec3(1.5f, -2, 0));
    EXPECT_TRUE(emitter->isPlaying());
    const Gradient& g = emitter->startColorGradient();
    ASSERT_TRUE(emitter->startColorFromGradient());
    // Fixed mode does not blend between keys: 0.2 is still pure red and 0.25 already pure blue, so
    // each particle gets one of the two colours and no mixture.
    EXPECT_EQ(g.mode, GradientMode::Fixed);
    EXPECT_EQ(g.evaluate(0.0f), kRed);
    EXPECT_EQ(g.evaluate(0.2f), kRed);
    EXPECT_EQ(g.evaluate(0.25f), kBlue.withAlpha(1));  // opaque whatever the guard's alpha
    EXPECT_EQ(g.evaluate(1.0f), kBlue.withAlpha(1));

    // Particles appear only when the system is advanced, so a frame has to pass before they are
    // counted.
    engine.frame(1.0f / 60);
    int first = emitter->particleCount();
    // Without this check the loop below would pass on an empty system.
    ASSERT_GT(first, 0);
    for (int i = 0; i < first; ++i) {
        Color c = emitter->particle(i).color;
        EXPECT_TRUE(sameRgb(c, kRed) || sameRgb(c, kBlue)) << i;
        EXPECT_EQ(c.a, 1.0f);
    }

    // A second hit moves the emitter; what flies already keeps its colours.
    vfx->PlayBallToGuardVFX({-1, 3}, kGreen, kGreen);
    EXPECT_EQ(emitter->gameObject().position(), Vec3(-1, 3, 0));
    engine.frame(1.0f / 60);
    // More particles than before means the first burst is still there, so indices below first are
    // old and the rest belong to the new hit.
    ASSERT_GT(emitter->particleCount(), first);
    for (int i = 0; i < emitter->particleCount(); ++i) {
        Color c = emitter->particle(i).color;
        if (i < first)
            EXPECT_TRUE(sameRgb(c, kRed) || sameRgb(c, kBlue)) << i;
        else
            EXPECT_EQ(c, kGreen) << i;  // same colours: a burst of one colour
    }
}
