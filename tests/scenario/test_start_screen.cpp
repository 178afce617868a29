// The start screen: it stays, with its Daily entry, until the first throw, whatever the finger
// does on it before; and the entry is a key a thumb finds on a phone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "game/play/GameManeger.h"
#include "platform/headless.h"
#include "platform/ui.h"
#include "scenario/scenario.h"
#include "scenario/shipped_scene.h"
#include "scene/GameScene.h"
#include "scene/StartScore.h"
#include "scene/headless/GameState.h"

namespace {

const char* kNoDaily = "error: no reachable button DailyBtnClick";
const char* kMusicStops = "trace: audio stop \"Menu background music\"";

}  // namespace

TEST(StartScreen, OnlyAThrowStartsTheRunAndTheDailyEntryWaitsUntilThen) {
    struct Gesture {
        const char* what;
        const char* script;
    };
    const Gesture gestures[] = {
        {"a tap beside the entry", "press 0 3.5\nframes 2\nrelease\n"},
        {"a tap on the ball", "press -1.4063 -0.5\nframes 2\nrelease\n"},
        {"a pull too short to throw", "drag -1.4063 -0.5 -1.5 -0.6 0.3\n"},
        {"a press held a while", "press 1 -3\nrun 2\nrelease\n"},
        {"a pull taken back before the release",
         "press -1.4063 -0.5\nframes 1\nmove -2.4 -1.4\nframes 10\nmove -1.4063 -0.5\n"
         "frames 2\nrelease\n"},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        auto r = scenario::run(
            std::string("run 4\n") + g.script + "run 1\nstate\nclick DailyBtnClick\nrun 1\nstate\n",
            scenario::traced());
        auto s = r.states();
        ASSERT_EQ(s.size(), 2u) << r.out;
        EXPECT_EQ(s[0]["ui"]["isStartMenuShowed"], true);
        EXPECT_EQ(s[0]["numberLevel"], 0);
        // The start screen stands still: no camera glide, the menu music plays on.
        EXPECT_EQ(s[0]["camera"], (nlohmann::json{{"x", 0.0}, {"y", 0.0}, {"following", false}}));
        EXPECT_FALSE(r.has(kMusicStops));
        EXPECT_FALSE(r.has(kNoDaily));
        EXPECT_EQ(s[1]["daily"]["active"], true);
        EXPECT_EQ(s[1]["ui"]["isStartMenuShowed"], true);
    }

    // A second finger on the entry while the first pulls: the day's run begins, its first
    // level made anew, and the pull is over (its release throws nothing).
    auto both = scenario::run(
        "run 4\npress -1.4063 -0.5\nframes 1\nmove -1.6 -0.9\nframes 3\nclick DailyBtnClick\n"
        "run 3\nrelease\nrun 1\nstate\n",
        scenario::traced());
    const nlohmann::json& b = both.last();
    EXPECT_EQ(b["daily"]["active"], true);
    EXPECT_EQ(b["ui"]["isStartMenuShowed"], true);
    EXPECT_EQ(b["station"]["tag"], "Station");
    EXPECT_NEAR(b["ball"]["x"].get<double>(), b["station"]["x"].get<double>(), 1e-3) << both.out;
    EXPECT_NEAR(b["ball"]["y"].get<double>(), b["station"]["y"].get<double>(), 1e-3) << both.out;
    EXPECT_FALSE(both.has("trace: audio start \"Throwing\""));

    // A throw, even one that misses, starts the run: the start screen and its entry go.
    auto r = scenario::run(
        "run 4\ndrag -1.4063 -0.5 -1.4063 -1.7 0.3\nrun 4\nstate\nclick DailyBtnClick\n",
        scenario::traced());
    EXPECT_EQ(r.last()["ui"]["isStartMenuShowed"], false);
    EXPECT_EQ(r.last()["score"], 0);
    EXPECT_TRUE(r.has(kMusicStops));
    EXPECT_TRUE(r.has(kNoDaily));

    // Once the day's run is on, the entry is its label: a pull that starts on it throws.
    auto day = scenario::run(
        "run 4\nclick DailyBtnClick\nrun 1\ndrag -1.82 4.4 -3.12 3.7 0.3\nrun 1\nstate\n",
        scenario::traced());
    EXPECT_TRUE(day.has("trace: audio start \"Throwing\"")) << day.out;
    EXPECT_EQ(day.last()["ui"]["isStartMenuShowed"], false);
}

TEST(StartScreen, TheDailyEntryIsAThumbsSizeOnEveryPhoneAndTakesPressesWhereItIsDrawn) {
    // Screens in pixels with their pixels per point (iOS) or per density-independent pixel.
    struct Phone {
        float w, h, scale;
    };
    const Phone phones[] = {{640, 1136, 2},      {750, 1334, 2},   {720, 1280, 2},
                            {1080, 1920, 3},     {1170, 2532, 3},  {1290, 2796, 3},
                            {1080, 2400, 2.625}, {1440, 3200, 3.5}};
    constexpr float kThumb = 44;  // points
    for (const Phone& p : phones) {
        SCOPED_TRACE(std::to_string(int(p.w)) + "x" + std::to_string(int(p.h)));
        platform::HeadlessRuntime::Options o;
        o.seed = 1;
        o.screen = {p.w, p.h};
        platform::HeadlessRuntime rt(o);
        ringshot::GameDataFiles files = ringshot::defaultDataFiles();
        nlohmann::json data, animations;
        platform::DataIssues issues;
        ASSERT_TRUE(ringshot::loadGameData(files, data, animations, issues));
        ringshot::GameScene scene = ringshot::buildGameScene(rt.engine(), data, animations, issues);
        ASSERT_TRUE(issues.ok());
        rt.runSeconds(4);  // the rings are out: the entry shows

        platform::UISystem& ui = rt.engine().ui();
        const platform::UISystem::VisibleButton* entry = nullptr;
        const auto shown = ui.visibleButtons();
        for (const auto& b : shown)
            if (b.button->onClick.handler == "DailyBtnClick") entry = &b;
        ASSERT_NE(entry, nullptr);
        const platform::Rect d = entry->drawn;
        EXPECT_GE(d.w / p.scale, kThumb);
        EXPECT_GE(d.h / p.scale, kThumb);
        // Its whole drawn face takes the press, nothing around it.
        for (const platform::Vec2 at :
             {platform::Vec2{d.x + 2, d.y + 2}, platform::Vec2{d.x + d.w - 2, d.y + d.h - 2},
              platform::Vec2{d.x + d.w / 2, d.y + d.h / 2}})
            EXPECT_EQ(ui.hitTest(at).button, entry->button) << at.x << ", " << at.y;
        EXPECT_NE(ui.hitTest({d.x + d.w + 4, d.y + d.h / 2}).button, entry->button);
    }
}

// A start score is asked for before the first frame and applied once, as that frame ends,
// whichever front end steps the frames (the window steps them itself).
TEST(StartScreen, AStartScoreIsAppliedOnceAsTheFirstFrameEnds) {
    scenario::Game game(1);
    ASSERT_TRUE(game.loaded);
    ringshot::requestStartScore(game.rt.engine(), game.scene, 57);
    GameManeger& gm = *game.scene.gameManeger;
    EXPECT_EQ(gm._score, 0);
    game.rt.frame();
    EXPECT_EQ(gm._score, 57);
    EXPECT_EQ(ringshot::gameState(game.scene, game.rt.engine())["step"], "Barriers");
    gm._score = 3;  // had it stayed asked for, a later frame would set it again
    game.rt.runFrames(10);
    EXPECT_EQ(gm._score, 3);
}
