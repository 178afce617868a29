// Around the play, through the command line: every menu, the switches across a restart of the
// program, both loss menus, the rewarded continue and the restart through an interstitial.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scenario/scenario.h"

namespace {

// Scripts here are glued together from fragments like this one, so each has to end with a newline
// or the next command would run into its last line. The four seconds let the ball land in the
// start station before anything is pressed. Being a plain pointer, it has to be joined to a
// std::string, since two C strings cannot be added.
const char* kStart = "run 4\n";
const char* kCleanThrow = "drag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\n";
// From the station of the second level, a pull upward throws the ball down: lost.
const char* kLose = "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 4\n";

// The lines of `out` starting with "trace: trigger", in order.
std::vector<std::string> triggers(const scenario::Run& r) { return r.lines("trace: trigger"); }

// True when `want` appears in `have` in this order (other lines may come between).
bool inOrder(const std::vector<std::string>& have, const std::vector<std::string>& want) {
    // i counts the wanted lines matched so far, and a line of `have` can match one of them at
    // most. With want {A, A}, have {A, B, A} takes i to 2 and passes, while {A, B} stops at 1 and
    // fails. The bound check keeps want[i] valid once everything has matched, and an empty `want`
    // passes.
    size_t i = 0;
    for (const auto& h : have)
        if (i < want.size() && h == want[i]) ++i;
    return i == want.size();
}

// inOrder compares whole lines, so this rebuilds the traced line with its quotes, and the name
// must be spelled exactly as the game traces it, "About meno" and "Loss meno" included.
std::string t(const char* name) { return std::string("trace: trigger \"") + name + "\""; }

}  // namespace

// One long session visits the menus in turn, with half a second after most steps for the panels to
// move. The trace then gives the order of the panels, and four `state` snapshots give the flags at
// the moments that matter.
TEST(Menus, EveryMenuOpensAndClosesAndTheBackKeyFollowsTheState) {
    auto r =
        scenario::run(std::string(kStart) +
                          "click SettingBtnClick\nrun 0.5\nclick SettingBtnClick\nrun 0.5\n"
                          "click AboutBtnClick\nrun 0.5\nclick OkAboutBtnClick\nrun 0.5\n"
                          "key back\nrun 0.5\nkey back\nstate\nclick NoExitBtnClick\nrun 0.5\n"
                          // The first throw starts the run; then pause with the button.
                          "drag -1.4063 -0.5 -1.4063 -1.7 0.3\nrun 4\n"
                          "click PauseBtnClick\nrun 0.5\nstate\nclick ResumeBtnClick\nrun 0.5\n"
                          // The back key in play: the pause menu, time stopped as by the
                          // button, without the click.
                          "key back\nrun 0.5\nstate\nkey back\nrun 0.5\nclick NoExitBtnClick\n"
                          "run 0.5\nclick ResumeBtnClick\nrun 0.5\nstate\n",
                      scenario::traced());
    // Other triggers may come between these. "Down btns" shows and hides twice because the start
    // menu and the pause menu both use that row, so its place in the sequence tells which menu it
    // belongs to.
    EXPECT_TRUE(inOrder(
        triggers(r),
        {t("Game name start (show)"), t("Down btns (show)"), t("Setting menu (show)"),
         t("Setting menu (hide)"), t("About meno (show)"), t("About meno (hide)"),
         t("Exit menu (show)"), t("Exit menu (hide)"), t("Game name (hide)"), t("Down btns (hide)"),
         t("Header (show)"), t("Pause menu with Ads (show)"), t("Down btns (show)"),
         t("Pause menu (hide)"), t("Down btns (hide)"), t("Pause menu with Ads (show)"),
         t("Exit menu (show)"), t("Exit menu (hide)"), t("Pause menu (hide)")}))
        << r.out;
    auto s = r.states();
    // ASSERT rather than EXPECT: a script that stopped early would leave fewer states, and the
    // indexing below would run past the end.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0]["ui"]["isExitDialogShowed"], true);
    EXPECT_EQ(s[1]["timeScale"], 0.0);  // the pause button stops time
    EXPECT_EQ(s[1]["ui"]["isPauseMenuShowed"], true);
    EXPECT_EQ(s[2]["timeScale"], 0.0);  // so does the back key
    EXPECT_EQ(s[2]["ui"]["isPauseMenuShowed"], true);
    EXPECT_EQ(s[3]["ui"]["isPauseMenuShowed"], false);
    EXPECT_EQ(s[3]["ui"]["isExitDialogShowed"], false);
    // Four back presses but two openings, one over the start menu and one over the pause menu. The
    // second press on the start screen finds the dialog already open and must not show it again;
    // the third opens the pause menu instead.
    EXPECT_EQ(r.lines("trace: trigger \"Exit menu (show)\"").size(), 2u);
    EXPECT_TRUE(r.has("info: pause_BtnClick"));
    EXPECT_TRUE(r.has("info: resume_BtnClick"));
}

// Two separate runs given the same settings file stand for closing and reopening the program.
// Whatever the second one knows of the switches and the score can have come from that file alone.
TEST(Menus, TheSwitchesAndTheBestScoreSurviveARestartOfTheProgram) {
    auto dir =
        std::filesystem::temp_directory_path() / ("ringshot-menus-" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id could bring its own best score and
    // mutes, so the first run starts without one. It is not created again here: the run has to
    // make it when it saves.
    std::filesystem::remove_all(dir);
    ringshot::HeadlessOptions o = scenario::traced();
    o.settingsFile = (dir / "settings.json").string();
    auto first = scenario::run(std::string(kStart) +
                                   "click SettingBtnClick\nrun 0.5\nclick SoundBtnClick\n"
                                   "click MusicBtnClick\nclick VibrationBtnClick\n" +
                                   kCleanThrow + "state\n",
                               o);
    EXPECT_TRUE(first.has("trace: settings set \"Sound mute\" 1"));
    EXPECT_TRUE(first.has("trace: settings set \"Music mute\" 1"));
    EXPECT_TRUE(first.has("trace: settings set \"Vibration mute\" 1"));
    // No best score was stored, so the 2 points of the clean throw are a record and are written
    // while the run is still going on, without a loss or a restart.
    EXPECT_TRUE(first.has("trace: settings set \"Best score\" 2"));
    // The music switched off in the start menu fades the menu music out.
    EXPECT_TRUE(first.has("trace: audio stop \"Menu background music\""));
    EXPECT_EQ(first.last()["score"], 2);

    // No switch is touched and nothing is thrown this time, so the mutes and the best score of 2
    // must be there from the start.
    auto second = scenario::run(std::string(kStart) + "state\n", o);
    auto s = second.last();
    EXPECT_EQ(s["bestScore"], 2);
    EXPECT_EQ(s["settings"]["soundMute"], true);
    EXPECT_EQ(s["settings"]["musicMute"], true);
    EXPECT_EQ(s["settings"]["vibrationMute"], true);
    // Muted: no menu music, no landing sound, no vibration.
    EXPECT_FALSE(second.has("trace: audio start \"Menu background music\""));
    EXPECT_TRUE(second.lines("trace: vibrate").empty());
}

TEST(Menus, NothingVibratesBeforeThePlayersFirstTouch) {
    // The ball's first landing in the start station comes before any touch.
    auto r = scenario::run(std::string(kStart) + "state\n" + kCleanThrow + "state\n",
                           scenario::traced());
    ASSERT_TRUE(r.has("info: returned to station"));
    const std::string& out = r.out;
    // The first snapshot is taken before the throw, so its position in the output divides what
    // happened before the first touch from what came after.
    const size_t firstState = out.find("state: ");
    ASSERT_NE(firstState, std::string::npos);
    // Both searches find the same place exactly when no vibration stands before the first state.
    // One at offset 50 with the state at 100 would give 50 against a later offset or npos. If
    // there were no vibration at all both would be npos and equal, which is why the next check
    // asks for one.
    EXPECT_EQ(out.find("trace: vibrate"), out.find("trace: vibrate", firstState))
        << "a vibration before the first touch";
    EXPECT_TRUE(r.has("trace: vibrate 0,25 -1")) << "the throw's landing buzzes";
}

// Each case plays the same run, which scores 2, over a different stored best. The three states are
// the start screen, the loss menu and the start screen again after the restart.
TEST(Menus, TheStartScreenShowsTheBestAndTheLossMenuSaysNewBestOnlyForARecord) {
    // A run scoring 2 over the best score stored on the device (none: a new device).
    struct Case {
        int stored;  // -1: none
        // The text on the start screen, not a number; nullptr stands for the JSON null reported
        // when there is no best to show.
        const char* startBest;
        bool newBest;
        const char* bestAfter;
    };
    // The run's 2 points beat nothing stored and a stored 1, equal a stored 2 and fall short of 9.
    // Equalling is not a record, so the third case expects no "new best", and in the last one the
    // 9 has to outlive the run.
    const Case cases[] = {
        {-1, nullptr, true, "2"}, {1, "1", true, "2"}, {2, "2", false, "2"}, {9, "9", false, "9"}};
    const auto dir =
        std::filesystem::temp_directory_path() / ("ringshot-best-" + std::to_string(::getpid()));
    // std::ofstream does not create missing directories, so without this the prepared files would
    // silently not be written and every case would look like a new device.
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ringshot::HeadlessOptions o;
        o.settingsFile = (dir / ("s" + std::to_string(c.stored) + ".json")).string();
        // The case of -1 writes nothing below, so a file left from before has to go for the game
        // to find none.
        std::filesystem::remove(o.settingsFile);
        if (c.stored >= 0) std::ofstream(o.settingsFile) << "{\"Best score\": " << c.stored << "}";
        // The six seconds after the loss let the offer's countdown run out, so that the menu is in
        // its restart form when the restart is clicked. Closing the interstitial then brings back
        // the start screen, where the best score is read again.
        auto r = scenario::run(std::string(kStart) + "state\n" + kCleanThrow + kLose +
                                   "state\nrun 6\nclick RestartBtnClick\nad close\nrun 4\n"
                                   "state\n",
                               o);
        auto s = r.states();
        ASSERT_EQ(s.size(), 3u) << r.out << r.err;
        // A null `const char*` cannot be compared as text, so the case with no best needs its own
        // check.
        if (c.startBest)
            EXPECT_EQ(s[0]["ui"]["startBest"], c.startBest);
        else
            EXPECT_TRUE(s[0]["ui"]["startBest"].is_null());
        EXPECT_EQ(s[1]["ui"]["isLossMenuShowed"], true);
        EXPECT_EQ(s[1]["score"], 2);
        EXPECT_EQ(s[1]["ui"]["newBest"], c.newBest);
        EXPECT_EQ(s[2]["ui"]["startBest"], c.bestAfter);
    }
    std::filesystem::remove_all(dir);
}

TEST(Menus, ALossWithTheOfferContinuesAfterARewardedAdvertisement) {
    auto r = scenario::run(std::string(kStart) + kCleanThrow + kLose +
                               "state\nclick ContinueBtnClick\nad reward\nrun 3\nstate\n" +
                               // A second loss in the same run: the offer is used up.
                               kLose + "state\n",
                           scenario::traced());
    auto s = r.states();
    ASSERT_EQ(s.size(), 3u) << r.out;
    EXPECT_EQ(s[0]["ui"]["isLossMenuShowed"], true);
    // This state is taken before the continue button is clicked: the offer is spent as soon as the
    // menu shows it, not when the player accepts it. A new run refills the counter to 1.
    EXPECT_EQ(s[0]["ads"]["numberOfCanShowRewardAdAfterEveryLoss"], 0);
    // The order is the point here: the loss menu may hide and the header return only after the
    // rewarded ad was shown, and another ad is requested after that. The last trigger is the plain
    // loss menu, without continue, of the second loss.
    EXPECT_TRUE(
        inOrder(r.lines("trace: "),
                {"trace: audio start \"Loss\"", t("Header (hide)"),
                 t("Loss menu with continue (show)"), "trace: audio start \"Buttons click\"",
                 "trace: ad show rewarded", t("Loss meno (hide)"), t("Header (show)"),
                 "trace: ad request rewarded \"test-rewarded\"", t("Loss menu (show)")}))
        << r.out;
    EXPECT_TRUE(r.has("info: continue_BtnClick"));
    // The run went on from its station with its score.
    EXPECT_EQ(s[1]["ui"]["isLossMenuShowed"], false);
    EXPECT_EQ(s[1]["score"], 2);
    // Not simulated, at the second station's x and with the drag area on: the ball is held in its
    // station and can be thrown again.
    EXPECT_EQ(s[1]["ball"]["simulated"], false);
    EXPECT_NEAR(s[1]["ball"]["x"].get<double>(), 1.4063, 1e-3);
    EXPECT_EQ(s[1]["dragArea"], true);
    EXPECT_EQ(s[2]["ui"]["isLossMenuShowed"], true);
    // With the offer spent there is nothing to wait for, so the second loss menu has no countdown.
    EXPECT_EQ(s[2]["ui"]["countdown"], false);
}

// Each seed is run twice with the same options: a first run finds where the second station stands,
// and a second one loses from there, continues and checks that the ball came to rest in that same
// station.
TEST(Menus, AContinueDropsTheBallOntoItsStationNeverIntoTheTargetAbove) {
    // Levels where the next target stands close above the second station: the ball put back
    // over its station must not fall into the target and score a throw nobody made.
    for (uint64_t seed : {8u, 19u, 147u}) {
        SCOPED_TRACE(seed);
        ringshot::HeadlessOptions o;
        o.seed = seed;
        o.screen = {1170, 2532};
        // The seeds put the station in different places, so kLose with its fixed coordinates would
        // not press on the ball. The extra two seconds give the ball time to settle before the
        // station is read.
        const std::string scored = std::string(kStart) + kCleanThrow + "run 2\n";
        const auto at = scenario::run(scored + "state\n", o).last()["station"];
        ASSERT_TRUE(at.is_object());
        const double x = at["x"], y = at["y"];
        // Pulling two units straight up from the station throws the ball down and loses it.
        // std::to_string keeps six decimals, far finer than the 1e-3 allowed below.
        const std::string lose = "drag " + std::to_string(x) + " " + std::to_string(y) + " " +
                                 std::to_string(x) + " " + std::to_string(y + 2) + " 0.3\nrun 4\n";
        auto r = scenario::run(
            scored + lose + "state\nclick ContinueBtnClick\nad reward\nrun 3\nstate\n", o);
        auto s = r.states();
        ASSERT_EQ(s.size(), 2u) << r.out;
        // Without a real loss there would be no continue to examine, and the equal scores below
        // would prove nothing.
        ASSERT_EQ(s[0]["ui"]["isLossMenuShowed"], true);
        // A ball dropped into the target would raise the score and the level, so both must be what
        // they were in the loss menu.
        EXPECT_EQ(s[1]["score"], s[0]["score"]);
        EXPECT_EQ(s[1]["numberLevel"], s[0]["numberLevel"]);
        EXPECT_NEAR(s[1]["ball"]["x"].get<double>(), x, 1e-3);
        EXPECT_NEAR(s[1]["ball"]["y"].get<double>(), y, 1e-3);
        EXPECT_EQ(s[1]["ball"]["simulated"], false);
    }
}

// Leaving the offer unanswered, the player ends up with the plain loss menu. Its restart shows an
// interstitial and, once that is closed, returns to the start screen with the score cleared and
// the best score kept.
TEST(Menus, TheCountdownRunsOutThenTheRestartShowsAnInterstitial) {
    auto r = scenario::run(std::string(kStart) + kCleanThrow + kLose +
                               "run 5.5\nstate\nclick RestartBtnClick\nad close\nrun 4\nstate\n",
                           scenario::traced());
    auto s = r.states();
    ASSERT_EQ(s.size(), 2u) << r.out;
    // The digits counted down and the menu lost its offer.
    EXPECT_TRUE(inOrder(r.lines("trace: text"),
                        {"trace: text \"4\"", "trace: text \"3\"", "trace: text \"2\"",
                         "trace: text \"1\"", "trace: text \"0\""}));
    EXPECT_TRUE(
        r.has(t("Translate from loss menu(with Continue btn) to Loss menu(without "
                "Continue btn)")));
    EXPECT_EQ(s[0]["ui"]["countdown"], false);
    EXPECT_EQ(s[0]["ui"]["isLossMenuShowed"], true);
    // The interstitial comes up while the loss menu is still there. Closing it hides that menu and
    // brings the start screen back, and the next interstitial is requested so that a later restart
    // has one ready.
    EXPECT_TRUE(inOrder(r.lines("trace: "),
                        {"trace: audio start \"Buttons click\"", "trace: ad show interstitial",
                         t("Loss meno (hide)"), t("Game name (show)"), t("Down btns (show)"),
                         "trace: ad request interstitial \"test-interstitial\""}))
        << r.out;
    EXPECT_TRUE(r.has("info: restart_BtnClick"));
    EXPECT_EQ(s[1]["score"], 0);
    EXPECT_EQ(s[1]["bestScore"], 2);
    EXPECT_EQ(s[1]["ui"]["isStartMenuShowed"], true);
    EXPECT_EQ(s[1]["ads"]["numberOfCanShowRewardAdAfterEveryLoss"], 1);  // refilled
}

TEST(Menus, TheLinksOpenTheirAddressesAndYesQuits) {
    // Both links are tapped before the back key, because the buttons of the start menu do nothing
    // once the quit dialog is open.
    auto r = scenario::run(std::string(kStart) +
                               "click RatingBtnClick\nclick InstagramBtnClick\nkey back\nrun 0.5\n"
                               "click YesExitBtnClick\nstate\n",
                           scenario::traced());
    EXPECT_TRUE(
        r.has("trace: open \"https://play.google.com/store/apps/details?id=com.ringshot.game\""))
        << r.out;
    EXPECT_TRUE(r.has("trace: open \"https://www.instagram.com/ringshot.game/\""));
    EXPECT_TRUE(r.has("trace: quit"));
    EXPECT_TRUE(r.states().empty());  // the quit request ended the run
}

// A table of scripts in which an ad fails, is closed or pays at the wrong moment. Whatever the ad
// does, the player must be left with a loss menu that still answers, a run that goes on, or the
// start menu.
TEST(Menus, AnAdvertisementThatFailsOrPaysLateNeverStrandsTheLossMenu) {
    // Up to the loss menu with the offer: one scoring throw, then a throw down.
    const std::string lost = std::string(kStart) + kCleanThrow + kLose;
    // A second run within the same program, for use after a restart: the ball has to land in the
    // start station again before it can be thrown.
    const std::string again = std::string("run 4\n") + kCleanThrow + kLose;
    struct Case {
        const char* order;
        std::string script;
        // A plain function pointer, so the lambdas below cannot capture and read everything from
        // the run. It returns void because ASSERT macros need that; a failed one leaves the check
        // alone, not the loop over the cases.
        void (*check)(const scenario::Run&);
    };
    const Case cases[] = {
        {"No thanks reached behind the playing video, then its reward: the run stays over",
         lost + "click ContinueBtnClick\nclick NothanksBtnClick\nframes 4\nad reward\nrun 1\n"
                "state\n",
         [](const scenario::Run& r) {
             const auto s = r.last();
             EXPECT_EQ(s["ui"]["isStartMenuShowed"], true);
             EXPECT_EQ(s["ui"]["isLossMenuShowed"], false);
             EXPECT_EQ(s["score"], 0);
             // Nothing of the run comes back after the player declined it.
             const std::string after = r.out.substr(r.out.find("info: nothanks_BtnClick"));
             EXPECT_EQ(after.find(t("Header (show)")), std::string::npos) << after;
             // This finds the shows of both loss menus and the change from one to the other, but
             // not the expected hide, which is traced as "Loss meno".
             EXPECT_EQ(after.find("Loss menu"), std::string::npos) << after;
         }},
        {"the rewarded show fails, a new ad loads, continue shows it and it pays",
         lost + "ads show-fail on\nclick ContinueBtnClick\nrun 1\nstate\nads show-fail off\n"
                "click ContinueBtnClick\nad reward\nrun 1\nstate\n",
         [](const scenario::Run& r) {
             auto s = r.states();
             ASSERT_EQ(s.size(), 2u);
             EXPECT_EQ(s[0]["ui"]["isLossMenuShowed"], true);
             EXPECT_EQ(s[0]["ads"]["isRewardAdLoaded"], true);  // the new one
             // A failed show uses up the ad, so a request has to stand between the two shows; the
             // second click can then pay and the run keeps its 2 points.
             EXPECT_TRUE(
                 inOrder(r.lines("trace: ad"),
                         {"trace: ad show rewarded", "trace: ad request rewarded \"test-rewarded\"",
                          "trace: ad show rewarded"}));
             EXPECT_EQ(s[1]["ui"]["isLossMenuShowed"], false);  // the run went on
             EXPECT_EQ(s[1]["score"], 2);
         }},
        {"the rewarded show fails and no ad comes: continue turns the menu to restart",
         lost + "ads fill off\nads show-fail on\nclick ContinueBtnClick\nrun 1\nstate\n"
                "click ContinueBtnClick\nrun 1\nclick RestartBtnClick\nad close\nrun 1\nstate\n",
         [](const scenario::Run& r) {
             auto s = r.states();
             ASSERT_EQ(s.size(), 2u);
             EXPECT_EQ(s[0]["ads"]["isRewardAdLoaded"], false);
             // The second click finds no ad loaded, so it shows nothing and turns the menu to its
             // restart form, which leads back to the start screen.
             EXPECT_EQ(r.lines("trace: ad show rewarded").size(), 1u);
             EXPECT_TRUE(
                 r.has(t("Translate from loss menu(with Continue btn) to Loss "
                         "menu(without Continue btn)")));
             EXPECT_EQ(s[1]["ui"]["isStartMenuShowed"], true);
         }},
        {"the rewarded show fails: no thanks still restarts",
         lost + "ads show-fail on\nclick ContinueBtnClick\nrun 1\nclick NothanksBtnClick\n"
                "ad close\nrun 1\nstate\n",
         [](const scenario::Run& r) {
             EXPECT_EQ(r.last()["ui"]["isStartMenuShowed"], true);
             EXPECT_EQ(r.last()["ui"]["isLossMenuShowed"], false);
         }},
        {"the reward comes after the close: it pays neither that ad nor the next",
         // Offline at the close, so the game keeps the ad that pays late.
         lost +
             "click ContinueBtnClick\nnetwork off\nads late-reward on\nad reward\nrun 1\n"
             "state\nnetwork on\nads late-reward off\nclick RestartBtnClick\nad close\n" +
             again + "click ContinueBtnClick\nad close\nrun 1\nstate\n",
         [](const scenario::Run& r) {
             auto s = r.states();
             ASSERT_EQ(s.size(), 2u);
             EXPECT_EQ(s[0]["ui"]["isLossMenuShowed"], true);
             // The second ad was closed without being watched. Had the first ad's late reward been
             // kept for it, this menu would be gone and the run would have gone on.
             EXPECT_EQ(s[1]["ui"]["isLossMenuShowed"], true);  // closed unwatched: no continue
             EXPECT_EQ(r.lines("trace: ad show rewarded").size(), 2u);
         }},
        {"the interstitial show fails: it is requested again and the next restart shows one",
         lost + "ads show-fail on\nclick NothanksBtnClick\nrun 1\nads show-fail off\n" + again +
             "click NothanksBtnClick\nad close\nrun 1\nstate\n",
         [](const scenario::Run& r) {
             // After the failed show a new interstitial was loaded, shown at the second restart
             // and replaced once more, hence two shows and two requests in turn.
             EXPECT_EQ(r.last()["ads"]["isInterstitialAdsLoaded"], true);
             EXPECT_TRUE(inOrder(r.lines("trace: ad"),
                                 {"trace: ad show interstitial",
                                  "trace: ad request interstitial \"test-interstitial\"",
                                  "trace: ad show interstitial",
                                  "trace: ad request interstitial \"test-interstitial\""}))
                 << r.out;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        auto r = scenario::run(c.script, scenario::traced());
        EXPECT_TRUE(r.lines("error:").empty()) << r.out;
        c.check(r);
    }
}

TEST(Menus, AFailedRewardedShowSaysSoAndTheCountdownGoesOnToTheRestartForm) {
    // Lost with the offer, the countdown 2.5 s in; every show fails, a new ad loads each time.
    const std::string lost = std::string("ads show-fail on\n") + kStart + kCleanThrow +
                             "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 2.5\n";
    const std::string failed = "trace: text \"The video could not play\"";
    // Each continue fails, and the 30 seconds far outlast what is left of the countdown. Shows
    // still fail when the back key asks for the restart, so it has to go through without an
    // interstitial.
    auto r = scenario::run(lost +
                               "click ContinueBtnClick\nrun 1\nstate\nclick ContinueBtnClick\n"
                               "run 30\nstate\nkey back\nad close\nrun 1\nstate\n",
                           scenario::traced());
    auto s = r.states();
    ASSERT_EQ(s.size(), 3u) << r.out;
    EXPECT_TRUE(r.lines("error:").empty()) << r.out;
    // Each failed show is said, and the next try clears it first.
    EXPECT_TRUE(inOrder(r.lines("trace: "),
                        {"trace: ad show rewarded", failed, "trace: text \"\"",
                         "trace: ad show rewarded", failed, "trace: text \"0\"",
                         t("Translate from loss menu(with Continue btn) to Loss menu(without "
                           "Continue btn)")}))
        << r.out;
    // The failure neither stops the countdown nor closes the menu, so a player who does nothing
    // more still reaches the restart form.
    EXPECT_EQ(s[0]["ui"]["countdown"], true);
    EXPECT_EQ(s[0]["ui"]["isLossMenuShowed"], true);
    // Run out: the restart form, which the back key answers as its restart button would.
    EXPECT_EQ(s[1]["ui"]["countdown"], false);
    EXPECT_EQ(s[1]["ui"]["isLossMenuShowed"], true);
    EXPECT_EQ(s[2]["ui"]["isLossMenuShowed"], false);
    EXPECT_EQ(s[2]["ui"]["isStartMenuShowed"], true);
    EXPECT_EQ(s[2]["score"], 0);

    // In Turkish.
    ringshot::HeadlessOptions tr = scenario::traced();
    // The same script with Turkish as the device's language; just the translated message is looked
    // for.
    tr.languages = {"tr"};
    auto turkish = scenario::run(lost + "click ContinueBtnClick\nrun 1\n", tr);
    EXPECT_TRUE(turkish.has("trace: text \"Video oynatılamadı\"")) << turkish.out;
}

TEST(Menus, TheBackKeyClosesThePanelOnTopAndAnswersTheLossMenuAsItsButtonWould) {
    // A throw straight up that falls back: the run starts.
    const std::string firstDrag = "drag -1.4063 -0.5 -1.4063 -1.7 0.3\nrun 4\n";
    // Two seconds after the losing throw the menu is up and its countdown still runs. The case
    // that needs the countdown over adds four more.
    const std::string lost =
        std::string(kStart) + kCleanThrow + "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 2\n";
    struct Case {
        const char* what;
        std::string script;  // ends with a `state` just before the back key and one after
        void (*check)(const nlohmann::json& before, const nlohmann::json& after,
                      const scenario::Run& r);
    };
    // The snapshots on either side of the key let each check compare before and after. `ad close`
    // dismisses the interstitial that the loss menu cases bring up.
    const std::string back = "state\nkey back\nad close\nrun 0.5\nstate\n";
    const Case cases[] = {
        {"About over the start menu", kStart + std::string("click AboutBtnClick\nrun 0.5\n") + back,
         [](const nlohmann::json& b, const nlohmann::json& a, const scenario::Run& r) {
             EXPECT_EQ(b["ui"]["isAboutMenuShowed"], true);
             EXPECT_EQ(a["ui"]["isAboutMenuShowed"], false);
             EXPECT_EQ(a["ui"]["isStartMenuShowed"], true);
             EXPECT_TRUE(r.has(t("About meno (hide)")));
         }},
        {"settings over the start menu",
         kStart + std::string("click SettingBtnClick\nrun 0.5\n") + back,
         [](const nlohmann::json& b, const nlohmann::json& a, const scenario::Run&) {
             EXPECT_EQ(b["ui"]["isSettingMenuShowed"], true);
             EXPECT_EQ(a["ui"]["isSettingMenuShowed"], false);
             EXPECT_EQ(a["ui"]["isStartMenuShowed"], true);
         }},
        {"About over the pause menu",
         kStart + firstDrag + "click PauseBtnClick\nrun 0.5\nclick AboutBtnClick\nrun 0.5\n" + back,
         [](const nlohmann::json& b, const nlohmann::json& a, const scenario::Run&) {
             EXPECT_EQ(b["ui"]["isAboutMenuShowed"], true);
             EXPECT_EQ(a["ui"]["isAboutMenuShowed"], false);
             EXPECT_EQ(a["ui"]["isPauseMenuShowed"], true);
             // Closing About must not resume the game: the pause menu beneath it is still open, so
             // time stays stopped.
             EXPECT_EQ(a["timeScale"], 0.0);
         }},
        {"the loss menu during the countdown: what no thanks does", lost + back,
         [](const nlohmann::json& b, const nlohmann::json& a, const scenario::Run& r) {
             EXPECT_EQ(b["ui"]["countdown"], true);
             EXPECT_EQ(a["ui"]["isLossMenuShowed"], false);
             EXPECT_EQ(a["ui"]["isStartMenuShowed"], true);
             EXPECT_EQ(a["score"], 0);
             EXPECT_TRUE(
                 inOrder(r.lines("trace: "), {"trace: ad show interstitial", t("Loss meno (hide)"),
                                              t("Game name (show)"), t("Down btns (show)")}));
         }},
        {"the loss menu after the countdown: what restart does", lost + "run 4\n" + back,
         [](const nlohmann::json& b, const nlohmann::json& a, const scenario::Run& r) {
             EXPECT_EQ(b["ui"]["countdown"], false);
             EXPECT_EQ(b["ui"]["isLossMenuShowed"], true);
             EXPECT_EQ(a["ui"]["isLossMenuShowed"], false);
             EXPECT_EQ(a["ui"]["isStartMenuShowed"], true);
             EXPECT_TRUE(r.has("trace: ad show interstitial"));
         }},
        {"the loss menu without the offer: what restart does", "ads fill off\n" + lost + back,
         [](const nlohmann::json& b, const nlohmann::json& a, const scenario::Run&) {
             EXPECT_EQ(b["ui"]["isLossMenuShowed"], true);
             // With ads not filling from the start no rewarded ad is loaded at the loss, so the
             // menu opens without an offer and has no countdown.
             EXPECT_EQ(b["ui"]["countdown"], false);
             EXPECT_EQ(a["ui"]["isStartMenuShowed"], true);
         }},
        {"the loss menu while the rewarded video plays: nothing",
         lost + "click ContinueBtnClick\nstate\nkey back\nrun 0.5\nstate\n",
         [](const nlohmann::json& b, const nlohmann::json& a, const scenario::Run& r) {
             // This script does not use `back`, whose `ad close` would end the video. The ad must
             // still be on screen after the key, with the loss menu untouched behind it.
             EXPECT_EQ(b["ads"]["onScreen"], "rewarded");
             EXPECT_EQ(a["ads"]["onScreen"], "rewarded");
             EXPECT_EQ(a["ui"]["isLossMenuShowed"], true);
             EXPECT_FALSE(r.has(t("Loss meno (hide)")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = scenario::run(c.script, scenario::traced());
        auto s = r.states();
        ASSERT_EQ(s.size(), 2u) << r.out;
        // The back key opens the exit dialog only over the start and the pause menus.
        EXPECT_FALSE(r.has(t("Exit menu (show)"))) << r.out;
        EXPECT_EQ(s[1]["ui"]["isExitDialogShowed"], false);
        c.check(s[0], s[1], r);
    }
}

// Each case opens the quit dialog over the pause or the start menu, taps a control of the menu
// beneath in the frames right after, and expects nothing to have changed half a second later.
TEST(Menus, TheQuitQuestionIsModalFromTheFrameItOpens) {
    // The dialog fades in from transparent, so in the frame after the back key the controls
    // beneath it are still reachable: a tap there must do nothing.
    const std::string paused =
        std::string(kStart) + "drag -1.4063 -0.5 -1.4063 -1.7 0.3\nrun 4\nclick PauseBtnClick\n";
    struct Case {
        std::string upToTheDialog;
        const char* tap;
    };
    const Case cases[] = {
        {paused, "ResumeBtnClick"}, {paused, "RestartBtnClick"}, {paused, "SettingBtnClick"},
        {kStart, "AboutBtnClick"},  {kStart, "RatingBtnClick"},  {kStart, "InstagramBtnClick"},
        {kStart, "DailyBtnClick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap);
        // There is no `run` between the back key and the click, so the tap comes while the dialog
        // is still fading in. The half second after it gives a wrongly accepted tap time to show.
        auto r = scenario::run(
            c.upToTheDialog + "key back\nstate\nclick " + c.tap + "\nrun 0.5\nstate\n",
            scenario::traced());
        auto s = r.states();
        ASSERT_EQ(s.size(), 2u) << r.out;
        EXPECT_EQ(s[0]["ui"]["isExitDialogShowed"], true);
        // The whole ui object is compared, so a panel that opened or closed because of the tap
        // fails the case whichever control it was. The checks below cover what lies outside it:
        // the daily game, the stopped time of the pause and the links.
        EXPECT_EQ(s[1]["ui"], s[0]["ui"]) << r.out;
        EXPECT_EQ(s[1]["daily"]["active"], false);
        EXPECT_EQ(s[1]["timeScale"], s[0]["timeScale"]);
        EXPECT_FALSE(r.has("trace: open")) << r.out;
    }
}
