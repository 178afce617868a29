// The shipped menus as a player meets them: what lies on top of what, and what the animations
// leave shown.
#include <gtest/gtest.h>

#include "app/scene/GameScene.h"
#include "scenario/scenario.h"

namespace {

const char* kStart = "run 4\n";
// A throw straight up that falls back into its ring: the start menu goes and the run begins.
const char* kFirstDrag = "drag -1.4063 -0.5 -1.4063 -1.7 0.3\nrun 4\n";

}  // namespace

TEST(SceneMenus, ThePauseMenuLeavesTheBottomButtonsAndTheSettingsPanelWithinReach) {
    auto r = scenario::run(std::string(kStart) + kFirstDrag +
                               "click PauseBtnClick\nrun 0.5\n"
                               "click SettingBtnClick\nrun 0.5\nclick SoundBtnClick\n"
                               "click AboutBtnClick\nrun 0.5\nclick OkAboutBtnClick\nrun 0.5\n"
                               "click RatingBtnClick\nclick ResumeBtnClick\nrun 0.5\nstate\n",
                           scenario::traced());
    EXPECT_TRUE(r.lines("error:").empty()) << r.out;
    EXPECT_TRUE(r.has("trace: settings set \"Sound mute\" 1"));
    EXPECT_TRUE(r.has("trace: trigger \"About meno (show)\""));
    EXPECT_EQ(r.lines("trace: open").size(), 1u);
    EXPECT_EQ(r.last()["ui"]["isPauseMenuShowed"], false);
}

TEST(SceneMenus, ARestartFromThePauseMenuBringsTheBottomButtonsBack) {
    // The restart hides the pause menu's buttons and shows the start menu's in the same frame.
    auto r = scenario::run(std::string(kStart) + kFirstDrag +
                               "click PauseBtnClick\nrun 0.5\nclick RestartBtnClick\nad close\n"
                               "run 2\nclick SettingBtnClick\nrun 0.5\nclick AboutBtnClick\n"
                               "state\n",
                           scenario::traced());
    EXPECT_TRUE(r.lines("error:").empty()) << r.out;
    EXPECT_TRUE(r.has("trace: trigger \"Setting menu (show)\""));
    EXPECT_EQ(r.last()["ui"]["isStartMenuShowed"], true);
}

TEST(SceneMenus, EveryShippedClipEndsAfterItsLastKey) {
    // A clip holds its value at its end: a key beyond it leaves an element part way, a menu
    // panel a little too large for good.
    nlohmann::json data, animations;
    platform::DataIssues issues;
    ASSERT_TRUE(ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues));
    for (const auto& [name, clip] : animations["clips"].items()) {
        const double length = clip["length"];
        for (const auto& curve : clip["curves"])
            EXPECT_LE(curve["keys"].back()["t"].get<double>(), length + 1e-6)
                << name << ": " << curve["path"] << " " << curve["property"];
    }
}
