// The shipped menus as a player meets them: what lies on top of what, and what the animations
// leave shown.
#include <gtest/gtest.h>

#include "scenario/scenario.h"
#include "scene/GameScene.h"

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

TEST(SceneMenus, NoControlAnswersWhileItsMenuIsLeaving) {
    // Up to the loss menu with the offer: a scoring throw, then a throw down.
    const std::string lost = std::string(kStart) +
                             "drag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\n"
                             "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 2\n";
    const std::string paused = std::string(kStart) + kFirstDrag + "click PauseBtnClick\nrun 0.5\n";
    struct Case {
        const char* menu;
        std::string upToTheHide;  // ends with what sends the menu away
        const char* tap;          // a control of the leaving menu
    };
    const Case cases[] = {
        {"the pause menu", paused + "click ResumeBtnClick\n", "RestartBtnClick"},
        {"the bottom buttons, after resume", paused + "click ResumeBtnClick\n", "SettingBtnClick"},
        {"the bottom buttons, at the first throw",
         std::string(kStart) + "drag -1.4063 -0.5 -1.4063 -1.7 0.01\n", "AboutBtnClick"},
        {"the settings panel",
         std::string(kStart) + "click SettingBtnClick\nrun 0.5\n"
                               "click SettingBtnClick\n",
         "SoundBtnClick"},
        {"the about panel",
         std::string(kStart) + "click AboutBtnClick\nrun 0.5\n"
                               "click OkAboutBtnClick\n",
         "OkAboutBtnClick"},
        {"the exit dialog", std::string(kStart) + "key back\nrun 0.5\nclick NoExitBtnClick\n",
         "YesExitBtnClick"},
        {"the loss menu, after no thanks", lost + "click NothanksBtnClick\n", "NothanksBtnClick"},
        {"the loss menu, after restart", lost + "run 4\nclick RestartBtnClick\n",
         "RestartBtnClick"},
        {"the continue button, after the video closed unwatched",
         lost + "click ContinueBtnClick\nad close\n", "ContinueBtnClick"},
    };
    auto check = [](const Case& c, int frames) {
        // `click` taps the control only if it would answer.
        auto r = scenario::run(c.upToTheHide + "frames " + std::to_string(frames) +
                                   "\nstate\nclick " + c.tap + "\nrun 0.5\nstate\n",
                               scenario::traced());
        auto s = r.states();
        ASSERT_EQ(s.size(), 2u) << "the tap quit the game";
        // What the tap did: the trace after the first state.
        std::string did;
        bool after = false;
        for (const std::string& line : r.lines(""))
            if (line.starts_with("state: "))
                after = true;
            else if (after && line.starts_with("trace: ") && line.find("volume") == line.npos)
                did += line + "\n";
        EXPECT_EQ(did.find("Buttons click"), std::string::npos) << did;
        EXPECT_EQ(did.find("trace: ad show"), std::string::npos) << did;
        EXPECT_EQ(s[1]["ui"], s[0]["ui"]);
    };
    for (const Case& c : cases)
        for (int frames : {0, 1, 6, 10}) {
            SCOPED_TRACE(std::string(c.menu) + ", " + std::to_string(frames) + " frames on");
            check(c, frames);
        }
}

TEST(SceneMenus, EveryShippedMenuClipSetsWhetherItsMenuAnswersAtItsFirstKey) {
    // A menu that is leaving must not answer taps; one that comes must answer again.
    nlohmann::json data, animations;
    platform::DataIssues issues;
    ASSERT_TRUE(ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues));
    for (const auto& layer : animations["controllers"]["UI"]["layers"])
        for (const auto& state : layer["states"]) {
            if (state["clip"].is_null()) continue;
            const std::string name = state["clip"];
            const bool hides = name.ends_with("(hide)");
            if (!hides && !name.ends_with("(show)")) continue;
            const auto& clip = animations["clips"][name];
            // The menu: the path whose `active` the clip keys first.
            std::string menu;
            for (const auto& curve : clip["curves"])
                if (curve["property"] == "active") {
                    menu = curve["path"];
                    break;
                }
            ASSERT_FALSE(menu.empty()) << name;
            bool found = false;
            for (const auto& curve : clip["curves"])
                if (curve["path"] == menu && curve["property"] == "interactable") {
                    const auto& first = curve["keys"].front();
                    EXPECT_EQ(first["t"].get<double>(), 0) << name;
                    EXPECT_EQ(first["v"].get<double>(), hides ? 0 : 1) << name;
                    found = true;
                }
            EXPECT_TRUE(found) << name << ": no interactable key on " << menu;
        }
}
