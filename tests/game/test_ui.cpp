// Menus through their triggers, the back key, the loss menus with the continue countdown, the
// settings switches and the outbound links.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/ads/AdsManeger.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/trace.h"
#include "game/ui/UIManeger.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/ui.h"

using namespace platform;

namespace {

using Names = std::vector<std::string>;

using gametest::Trace;

using Store = gametest::JournalStore;

// Stands in for the system: it notes each address instead of opening it, reports success, and
// claims a local network connection.
class Host : public AppHost {
  public:
    Names urls;
    bool openUrl(std::string_view url) override {
        urls.emplace_back(url);
        return true;
    }
    Reachability reachability() const override { return Reachability::ViaLocalAreaNetwork; }
};

// Names must match those used by the game code letter by letter, since sounds and triggers are
// looked up and compared as text.
constexpr const char* kClick = "Buttons click";
constexpr const char* kMusic = "Menu background music";
constexpr const char* kTranslate =
    "Translate from loss menu(with Continue btn) to Loss menu(without Continue btn)";

// Builds the menu canvas by hand with just the parts UIManeger refers to. Tests call begin()
// first, then act through press(), back() or direct calls, and compare the triggers recorded since
// the last take.
class UIManegerTest : public ::testing::Test {
  public:
    // The trace, store and host come before the engine because services() passes on their
    // addresses while the engine is being built.
    Trace trace;
    Store store;
    Host host;
    Engine engine{services()};
    Names infos;
    UIManeger* ui = nullptr;
    AudioAndVibrationManeger* audio = nullptr;
    AdsManeger* ads = nullptr;
    Text *score = nullptr, *timer = nullptr, *lossScore = nullptr, *lossBest = nullptr;
    Image* fill = nullptr;
    Button* pause = nullptr;
    GameObject* help = nullptr;
    ParticleSystem* recordBurst = nullptr;
    Sprite on{"on"}, off{"off"}, other{"other"};

    EngineServices services() {
        EngineServices s;
        s.settings = &store;
        s.app = &host;
        s.recorder = &trace;
        s.applicationIdentifier = "com.example.ringshot";
        return s;
    }

    // Runs no frame, which leaves a test room to preset stored values before begin().
    void SetUp() override {
        engine.log().setSink([this](LogLevel level, std::string_view m) {
            if (level == LogLevel::Info) infos.emplace_back(m);
        });
        Scene& s = engine.scene();
        auto& canvas = s.createObject("UI");
        canvas.addComponent<Canvas>();
        auto& rect = canvas.addComponent<RectTransform>();
        // The animator gets no controller. The tests read the triggers from the trace and do not
        // depend on an animation being played.
        canvas.addComponent<Animator>();
        ui = &canvas.addComponent<UIManeger>();
        auto child = [&](const char* name) -> GameObject& { return s.createObject(name, &canvas); };
        ui->_uiCanvasRectTransform = &rect;
        ui->_scoreTxt = score = &child("Score").addComponent<Text>();
        ui->_timerTxt = timer = &child("Timer").addComponent<Text>();
        ui->_lossMenuScoreTxt = lossScore = &child("Loss score").addComponent<Text>();
        ui->_lossMenuBestScoreTxt = lossBest = &child("Loss best").addComponent<Text>();
        ui->_progressFill = fill = &child("Fill").addComponent<Image>();
        ui->_pauseBtn = pause = &child("Pause").addComponent<Button>();
        auto& burst = s.createObject("New record burst");
        ui->_newRecordVfxPs = recordBurst = &burst.addComponent<ParticleSystem>();
        recordBurst->playOnAwake = false;
        ui->_HelpEfect = help = &s.createObject("Help");
        ui->_totalTimeForTimer = 5;
        ui->_storeHost = "play.google.com";
        ui->_instagramPageLink = "https://www.instagram.com/ringshot.game?ref=app";
        // The pointers are taken by reference, so one call creates the two images of a switch and
        // fills its four fields. All switches share the on and off sprites, so comparing a
        // sprite's address tells the state.
        auto icons = [&](const char* name, Image*& icon, Image*& shadow, const Sprite*& onSp,
                         const Sprite*& offSp) {
            icon = &child(name).addComponent<Image>();
            shadow = &child(name).addComponent<Image>();
            onSp = &on;
            offSp = &off;
        };
        icons("Sound", ui->_soundBtnImg, ui->_soundBtnImgShodow, ui->_soundBtnOnStatusSp,
              ui->_soundBtnOffStatusSp);
        icons("Music", ui->_musicBtnImg, ui->_musicBtnImgShodow, ui->_musicBtnOnStatusSp,
              ui->_musicBtnOffStatusSp);
        icons("Vibration", ui->_vibrationBtnImg, ui->_vibrationBtnImgShodow,
              ui->_vibrationBtnOnStatusSp, ui->_vibrationBtnOffStatusSp);

        audio = &s.createObject("Audio").addComponent<AudioAndVibrationManeger>();
        for (const char* name : {kClick, "New record VFX", "Showing game name"}) {
            Sound e;
            e.name = name;
            e.audioType = AudioType::Sound;
            audio->_sounds.push_back(e);
        }
        Sound music;
        music.name = kMusic;
        // Added after the three sounds, so the music is _sounds[3]; the music switch test relies
        // on that index.
        audio->_sounds.push_back(music);
        audio->_timeOfLerpPlayAndStopMusic = 1;
        // A large step keeps the fade short: the music switch test expects silence after two
        // frames.
        audio->_deltaOfLerpToPlayAndStop = 0.5f;

        ads = &s.createObject("Ads").addComponent<AdsManeger>();  // every kind switched off
    }

    // The first frame; tests that preset the store do so before it.
    void begin() {
        frame();
        // Throws away what the first frame sent and logged, so that each test starts from empty
        // records.
        trace.takeTriggers();
        infos.clear();
    }
    void frame(float dt = 1.0f / 60) { engine.frame(dt); }
    // The key is handled in the next frame, so one is run before the triggers are taken. The
    // result also holds triggers left over from before; take those first if they matter.
    Names back() {
        engine.input().pressBackKey();
        frame();
        return trace.takeTriggers();
    }
    // Calls the handler by name, as a button's event would, and fails if the object has no such
    // handler. No frame runs, so the result holds just what was sent at once, plus anything not
    // yet taken.
    Names press(const char* handler) {
        EXPECT_TRUE(ui->gameObject().sendMessage(handler)) << handler;
        return trace.takeTriggers();
    }
    // Counts the starts of the click sound since the beginning of the test, so callers compare
    // with an earlier count or a known total.
    int clicks() const { return trace.count(TraceEvent::Kind::AudioStart, kClick); }
};

}  // namespace

TEST_F(UIManegerTest, StartMenuLifeSendsItsTriggersAndTogglesThePauseButton) {
    begin();
    ui->ShowFirstStartMenu();
    EXPECT_TRUE(ui->isStartMenuShowed);
    EXPECT_EQ(trace.takeTriggers(), Names{"Game name start (show)"});
    // The lower buttons do not come with the first title. They wait for this handler, which is
    // called when the title's animation has ended.
    EXPECT_EQ(press("startGameAnimationEnded"), Names{"Down btns (show)"});

    ui->HideStartMenu();
    EXPECT_FALSE(ui->isStartMenuShowed);
    EXPECT_EQ(trace.takeTriggers(),
              (Names{"Game name (hide)", "Down btns (hide)", "Header (show)"}));
    EXPECT_TRUE(pause->interactable);

    ui->ShowLossMenu(12, 40);
    // The pause button works only during a run: hiding the start menu enables it, and a loss
    // disables it again.
    EXPECT_FALSE(pause->interactable);
    EXPECT_EQ(trace.takeTriggers(), (Names{"Header (hide)", "Loss menu (show)"}));
    EXPECT_EQ(lossScore->text(), "12");
    EXPECT_EQ(lossBest->text(), "40");

    ui->ShowStartMenu();
    // A later return uses the plain title trigger and brings the buttons at once, without waiting
    // for an animation's end.
    EXPECT_EQ(trace.takeTriggers(), (Names{"Game name (show)", "Down btns (show)"}));

    struct Case {
        bool show, isStartGame;
        Names expected;
    };
    // The start flag matters only for showing. Hiding together with the start flag sends nothing
    // at all.
    for (const Case& c :
         {Case{true, true, {"Game name start (show)"}}, Case{true, false, {"Game name (show)"}},
          Case{false, false, {"Game name (hide)"}}, Case{false, true, {}}}) {
        ui->showGameName(c.show, c.isStartGame);
        EXPECT_EQ(trace.takeTriggers(), c.expected) << c.show << c.isStartGame;
    }
}

TEST_F(UIManegerTest, BackKeyFollowsTheMenuState) {
    struct Case {
        const char* state;
        // Brings the menus into the state under test. It gets the fixture as an argument because
        // the table's lambdas capture nothing.
        std::function<void(UIManegerTest&)> enter;
        Names expected;
        bool pauseShown, exitShown;
    };
    // No game flow here: the pause itself (time, the menu) is the game's, see Menus.*.
    const Case cases[] = {
        {"playing", [](UIManegerTest&) {}, {}, true, false},
        {"start menu",
         [](UIManegerTest& m) { m.ui->ShowFirstStartMenu(); },
         {"Exit menu (show)"},
         false,
         true},
        {"paused",
         [](UIManegerTest& m) { m.ui->PauseBtnClick(); },
         {"Exit menu (show)"},
         true,
         true},
        {"exit dialog",
         [](UIManegerTest& m) {
             // The first back key opens the exit dialog; the one pressed by the loop is the
             // second, and it must change nothing.
             m.ui->ShowFirstStartMenu();
             m.back();
         },
         {},
         false,
         true},
        {"about over the start menu",
         [](UIManegerTest& m) {
             // The panel on top is closed first, so the start menu below does not get to open the
             // exit dialog.
             m.ui->ShowFirstStartMenu();
             m.ui->AboutBtnClick();
         },
         {"About meno (hide)"},
         false,
         false},
        {"settings over the pause menu",
         [](UIManegerTest& m) {
             // As with the about panel, only the settings close and the pause below them stays.
             m.ui->PauseBtnClick();
             m.ui->SettingBtnClick();
         },
         {"Setting menu (hide)"},
         true,
         false},
        // The loss menus: what no thanks, or restart, does.
        {"loss menu with the offer",
         [](UIManegerTest& m) { m.ui->ShowLossMenuWithContinue(1, 1); },
         {"Loss meno (hide)", "Game name (show)", "Down btns (show)"},
         false,
         false},
        {"loss menu",
         [](UIManegerTest& m) { m.ui->ShowLossMenu(1, 1); },
         {"Loss meno (hide)", "Game name (show)", "Down btns (show)"},
         false,
         false},
        {"loss in the frame of a pause",
         [](UIManegerTest& m) {
             // The back key sets the pause first and the loss then clears it, so the next back key
             // acts on the loss menu alone.
             m.back();
             m.ui->ShowLossMenu(1, 1);
         },
         {"Loss meno (hide)", "Game name (show)", "Down btns (show)"},
         false,
         false},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The cases share one UIManeger, so its state is wiped through the flags directly. The
        // hide methods would send triggers of their own.
        ui->isStartMenuShowed = ui->_isPauseMenuShowed = ui->_isLossMenuShowed = false;
        ui->_isExitDialogShowed = ui->_isSettingMenuShowed = ui->_isAboutMenuShowed = false;
        c.enter(*this);
        // Drops what entering the state has sent, so that only the answer to the back key is
        // compared.
        trace.takeTriggers();
        int clicksBefore = clicks();
        EXPECT_EQ(back(), c.expected);
        EXPECT_EQ(ui->_isPauseMenuShowed, c.pauseShown);
        EXPECT_EQ(ui->_isExitDialogShowed, c.exitShown);
        EXPECT_EQ(clicks(), clicksBefore);  // the back key is silent
        EXPECT_EQ(engine.time().timeScale(), 1.0f);
    }
}

TEST_F(UIManegerTest, ExitDialogClosesOnlyThroughItsNoButtonAndYesQuits) {
    begin();
    ui->ShowFirstStartMenu();
    trace.takeTriggers();
    EXPECT_EQ(back(), Names{"Exit menu (show)"});
    // With the dialog open, a second back key neither closes it nor quits.
    EXPECT_EQ(back(), Names{});
    EXPECT_EQ(press("NoExitBtnClick"), Names{"Exit menu (hide)"});
    EXPECT_FALSE(ui->_isExitDialogShowed);
    EXPECT_EQ(back(), Names{"Exit menu (show)"});
    EXPECT_FALSE(engine.quitRequested());
    press("YesExitBtnClick");
    EXPECT_TRUE(engine.quitRequested());
    // One click each for No and Yes; the three back keys add none.
    EXPECT_EQ(clicks(), 2);
}

TEST_F(UIManegerTest, SettingsPanelTriggersAreNeverSentTwiceInARow) {
    begin();
    EXPECT_EQ(press("SettingBtnClick"), Names{"Setting menu (show)"});
    EXPECT_EQ(press("SettingBtnClick"), Names{"Setting menu (hide)"});
    ui->showSettingMenu();
    // The second call finds the panel open and sends nothing. A repeated trigger could stay set in
    // an animator and fire later.
    ui->showSettingMenu();
    EXPECT_EQ(trace.takeTriggers(), Names{"Setting menu (show)"});

    // Hiding a menu closes an open panel once, and a closed one not at all.
    ui->HideStartMenu();
    ui->HidePauseMenu();
    // The settings close with the start menu, so the pause menu finds them closed already. The
    // lower buttons get their hide trigger twice because both menus use them and send it without
    // checking.
    EXPECT_EQ(trace.takeTriggers(),
              (Names{"Game name (hide)", "Down btns (hide)", "Header (show)", "Setting menu (hide)",
                     "Pause menu (hide)", "Down btns (hide)"}));
    ui->hideSettingMenu();
    EXPECT_EQ(trace.takeTriggers(), Names{});
    // The two clicks come from the button handlers; the show and hide methods themselves are
    // silent.
    EXPECT_EQ(clicks(), 2);
}

TEST_F(UIManegerTest, PauseMenuCarriesTheNativeAdPanelWhenOneHasArrived) {
    begin();
    // Set by hand in place of a finished load. The choice between the two panels is made anew each
    // time the menu is shown.
    ads->isNativeLoaded = true;
    ui->ShowPauseMenu();
    EXPECT_EQ(trace.takeTriggers(), (Names{"Pause menu with Ads (show)", "Down btns (show)"}));
    // Closes the menu between the two shows; press() also takes the closing triggers, so they do
    // not mix with the next check.
    press("ResumeBtnClick");
    ads->isNativeLoaded = false;
    ui->ShowPauseMenu();
    EXPECT_EQ(trace.takeTriggers(), (Names{"Pause menu (show)", "Down btns (show)"}));
}

TEST_F(UIManegerTest, ButtonsLogTheirLineAndClick) {
    begin();
    struct Case {
        const char* handler;
        const char* line;
    };
    for (const Case& c :
         {Case{"PauseBtnClick", "pause_BtnClick"}, Case{"ResumeBtnClick", "resume_BtnClick"},
          Case{"RestartBtnClick", "restart_BtnClick"},
          Case{"NothanksBtnClick", "nothanks_BtnClick"},
          Case{"ContinueBtnClick", "continue_BtnClick"}}) {
        infos.clear();
        int before = clicks();
        press(c.handler);
        // Compares the whole list, so a second line from the same button would fail as well.
        EXPECT_EQ(infos, Names{c.line});
        EXPECT_EQ(clicks(), before + 1) << c.handler;
    }
    for (const char* handler : {"AboutBtnClick", "OkAboutBtnClick"}) {
        int before = clicks();
        press(handler);
        EXPECT_EQ(clicks(), before + 1) << handler;
    }
    trace.takeTriggers();
    ui->showAboutMenu();
    EXPECT_EQ(trace.takeTriggers(), Names{"About meno (show)"});
    ui->hideAboutmenu();
    EXPECT_EQ(trace.takeTriggers(), Names{"About meno (hide)"});
}

TEST_F(UIManegerTest, RestartAndNoThanksCloseWhatIsOpenInOrder) {
    begin();
    // The button handler alone only marks the pause. The menu itself is shown by ShowPauseMenu, so
    // a test without the game flow has to call both.
    ui->PauseBtnClick();
    ui->ShowPauseMenu();  // what Pause of the game flow does
    press("SettingBtnClick");
    // The open panels go first, then the header, and only then does the start menu come in. The
    // settings close as part of the pause menu.
    EXPECT_EQ(press("RestartBtnClick"),
              (Names{"Pause menu (hide)", "Down btns (hide)", "Setting menu (hide)",
                     "Header (hide)", "Game name (show)", "Down btns (show)"}));
    EXPECT_FALSE(ui->_isPauseMenuShowed);
    EXPECT_TRUE(ui->isStartMenuShowed);

    // Put back by hand, because a restart has just opened the start menu and the next part begins
    // as if a run were on.
    ui->isStartMenuShowed = false;
    ui->ShowLossMenu(3, 9);
    trace.takeTriggers();
    // No header trigger this time: the loss menu had already hidden the header when it came up.
    EXPECT_EQ(press("RestartBtnClick"),
              (Names{"Loss meno (hide)", "Game name (show)", "Down btns (show)"}));
    EXPECT_FALSE(ui->_isLossMenuShowed);

    // A loss in the frame the run was paused, with the exit dialog open over the pause menu:
    // the loss menu comes alone.
    ui->isStartMenuShowed = false;
    ui->PauseBtnClick();
    back();
    trace.takeTriggers();
    ui->ShowLossMenu(3, 9);
    // The dialog on top closes before the pause menu beneath it, and the loss menu comes last. The
    // settings were not open, so no trigger is sent for them.
    EXPECT_EQ(trace.takeTriggers(),
              (Names{"Exit menu (hide)", "Pause menu (hide)", "Down btns (hide)", "Header (hide)",
                     "Loss menu (show)"}));
    EXPECT_FALSE(ui->_isPauseMenuShowed);
    EXPECT_FALSE(ui->_isExitDialogShowed);
    EXPECT_EQ(press("RestartBtnClick"),
              (Names{"Loss meno (hide)", "Game name (show)", "Down btns (show)"}));

    ui->isStartMenuShowed = false;
    ui->ShowLossMenuWithContinue(3, 9);
    trace.takeTriggers();
    EXPECT_EQ(press("NothanksBtnClick"),
              (Names{"Loss meno (hide)", "Game name (show)", "Down btns (show)"}));
    // No thanks must also stop the countdown, or it would later send the menu change while the
    // start menu is showing.
    EXPECT_FALSE(ui->_canStartTimerOfContinueWithAds);
}

TEST_F(UIManegerTest, CountdownShowsRoundedSecondsAndFillsDownThenChangesTheMenuOnce) {
    begin();
    ui->ShowLossMenuWithContinue(7, 7);
    EXPECT_EQ(trace.takeTriggers(), (Names{"Header (hide)", "Loss menu with continue (show)"}));
    EXPECT_TRUE(ui->_isLossMenuShowed);
    EXPECT_TRUE(ui->_canStartTimerOfContinueWithAds);

    // 1/16 is exact in binary, so 80 steps add up to exactly 5 and left can be compared with ==.
    // With 1/60 the sums would drift.
    const float dt = 1.0f / 16;  // exact steps: 80 frames to the end
    Names shown;
    for (int i = 1; i <= 80; ++i) {
        frame(dt);
        float left = 5 - dt * static_cast<float>(i);
        EXPECT_FLOAT_EQ(fill->fillAmount(), left / 5) << i;
        // Notes a text only when it changes, so shown ends up as the sequence of numbers the
        // player sees.
        if (shown.empty() || shown.back() != timer->text()) shown.push_back(timer->text());
        // n while the time left lies in [n - 0.5, n + 0.5)
        if (left == 4.5f) {
            // Reached at i = 8. Halves round up, so 4.5 still reads 5; likewise 0.5 reads 1 at i =
            // 72, and 0.4375 reads 0 one frame later.
            EXPECT_EQ(timer->text(), "5");
        }
        if (left == 0.5f) {
            EXPECT_EQ(timer->text(), "1");
        }
        if (left == 0.4375f) {
            EXPECT_EQ(timer->text(), "0");
        }
        // The flag has to drop in frame 80 itself, neither a frame early nor a frame late.
        EXPECT_EQ(ui->_canStartTimerOfContinueWithAds, i < 80) << i;
    }
    EXPECT_EQ(shown, (Names{"5", "4", "3", "2", "1", "0"}));
    EXPECT_EQ(trace.takeTriggers(), Names{kTranslate});
    EXPECT_TRUE(ui->_isLossMenuShowed);
    // One frame past the end shows that the menu change is sent once and that the fill does not go
    // below 0.
    frame(dt);
    EXPECT_EQ(trace.takeTriggers(), Names{});
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0);
}

TEST_F(UIManegerTest, CountdownStandsStillWhilePausedAndFreezesOnContinue) {
    begin();
    ui->ShowLossMenuWithContinue(7, 7);
    for (int i = 0; i < 64; ++i) frame(1.0f / 16);  // one second left
    engine.time().setTimeScale(0);
    frame(1.0f / 16);
    // 64 frames of 1/16 s use up 4 of the 5 seconds. The frame at time scale 0 must take nothing
    // off the last one.
    EXPECT_FLOAT_EQ(ui->_variableTime, 1.0f);
    engine.time().setTimeScale(1);
    trace.takeTriggers();

    // No rewarded advertisement loaded: the menu drops its offer at once.
    EXPECT_EQ(press("ContinueBtnClick"), Names{kTranslate});
    EXPECT_FALSE(ui->_canStartTimerOfContinueWithAds);
    // 40 frames are 2.5 s, well past the second that was left, so a countdown still running would
    // reach 0 and send the change again.
    for (int i = 0; i < 40; ++i) frame(1.0f / 16);
    EXPECT_EQ(timer->text(), "1");
    // The bar stays where it stopped: 1 of 5 seconds is 0.2.
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.2f);
    EXPECT_EQ(trace.takeTriggers(), Names{});
}

TEST_F(UIManegerTest, ScoreTextNewRecordAndHelpHint) {
    begin();
    ui->SetScoreText(0);
    EXPECT_EQ(score->text(), "0");
    ui->SetScoreText(1234);
    EXPECT_EQ(score->text(), "1234");
    frame();
    EXPECT_FALSE(score->richText());

    ui->PlayNewRecordVFX();
    EXPECT_EQ(trace.count(TraceEvent::Kind::AudioStart, "New record VFX"), 1);
    EXPECT_EQ(trace.takeTriggers(), Names{"New Record board"});
    EXPECT_TRUE(recordBurst->isPlaying());
    // The burst is made as wide as the canvas, at 100 canvas units to one world unit.
    EXPECT_FLOAT_EQ(recordBurst->shapeScale.x, ui->_uiCanvasRectTransform->rect().w / 100);

    EXPECT_FALSE(help->activeSelf());  // hidden at creation
    press("ShowHelpEfect");
    EXPECT_TRUE(help->activeSelf());
    // The hint belongs to the start menu, so hiding that menu takes the hint away too.
    ui->HideStartMenu();
    EXPECT_FALSE(help->activeSelf());

    press("playGameNameSound");
    EXPECT_EQ(trace.count(TraceEvent::Kind::AudioStart, "Showing game name"), 1);
}

// ---- settings switches and links ----

TEST_F(UIManegerTest, SoundSwitchFlipsStoresAndSwapsIconAndShadow) {
    begin();
    // Writes made during the first frame are dropped, so the journal holds only what the switch
    // does.
    store.journal.clear();
    press("SoundBtnClick");  // off: the click is still heard
    EXPECT_TRUE(audio->GetSoundMute());
    EXPECT_EQ(ui->_soundBtnImg->sprite, &off);
    EXPECT_EQ(ui->_soundBtnImgShodow->sprite, &off);
    EXPECT_EQ(clicks(), 1);
    press("SoundBtnClick");  // on: the click came while still muted
    EXPECT_FALSE(audio->GetSoundMute());
    EXPECT_EQ(ui->_soundBtnImg->sprite, &on);
    EXPECT_EQ(ui->_soundBtnImgShodow->sprite, &on);
    // The handler plays its click before it flips the setting. Switching off is therefore heard
    // and switching on is not, and the count stays at 1.
    EXPECT_EQ(clicks(), 1);
    // Each flip is written and saved at once, so the choice does not depend on a later save.
    EXPECT_EQ(store.journal, (Names{"Sound mute=1", "save", "Sound mute=0", "save"}));

    press("VibrationBtnClick");
    EXPECT_TRUE(audio->GetVibrationMute());
    EXPECT_EQ(ui->_vibrationBtnImg->sprite, &off);
    EXPECT_EQ(store.values["Vibration mute"], 1);
}

TEST_F(UIManegerTest, IconChangesOnlyWhenTheIconShowsTheOtherState) {
    begin();
    ui->_musicBtnImg->sprite = &off;
    // The third sprite serves as a marker: if the call touched the shadow, it would be gone.
    ui->_musicBtnImgShodow->sprite = &other;
    // True means muted. The icon already shows off, so the call returns without looking at the
    // shadow.
    ui->changeMusicBtnStatus(true);
    EXPECT_EQ(ui->_musicBtnImgShodow->sprite, &other);
    ui->changeMusicBtnStatus(false);
    EXPECT_EQ(ui->_musicBtnImg->sprite, &on);
    EXPECT_EQ(ui->_musicBtnImgShodow->sprite, &on);
    // An icon showing neither sprite counts as wrong, so it does not get stuck.
    ui->_musicBtnImg->sprite = &other;  // neither: the first call sets the right one
    ui->changeMusicBtnStatus(true);
    EXPECT_EQ(ui->_musicBtnImg->sprite, &off);
}

TEST_F(UIManegerTest, MusicSwitchActsOnTheMusicOnlyInTheStartMenu) {
    // Has to be stored before the first frame, when the setting is read.
    store.values["Music mute"] = 1;
    begin();
    auto musicStarts = [&] { return trace.count(TraceEvent::Kind::AudioStart, kMusic); };
    // A pause is not the start menu, so switching the music on here changes the setting and the
    // icon but starts no sound.
    ui->PauseBtnClick();
    press("MusicBtnClick");
    EXPECT_FALSE(audio->GetMusicMute());
    EXPECT_EQ(musicStarts(), 0);
    EXPECT_EQ(ui->_musicBtnImg->sprite, &on);
    press("MusicBtnClick");
    EXPECT_EQ(ui->_musicBtnImg->sprite, &off);

    // Cleared by hand to leave the pause without its menu triggers, so that only the start menu
    // counts as open.
    ui->_isPauseMenuShowed = false;
    ui->ShowFirstStartMenu();
    press("MusicBtnClick");  // on: the music fades in
    EXPECT_EQ(musicStarts(), 1);
    press("MusicBtnClick");  // off: the music fades out from where it is
    EXPECT_TRUE(audio->GetMusicMute());
    frame();
    frame();
    // Index 3 is the music, the last sound added in SetUp. Two frames are enough for the fade to
    // reach silence.
    EXPECT_FALSE(audio->_sounds[3].source->isPlaying());
}

TEST_F(UIManegerTest, RatingAndSocialLinksGoOutAsTheyAre) {
    begin();
    press("RatingBtnClick");
    press("InstagramBtnClick");
    // The store link is put together from _storeHost and the application identifier of the
    // services. The page link goes out unchanged, with its query.
    EXPECT_EQ(host.urls,
              (Names{"https://play.google.com/store/apps/details?id=com.example.ringshot",
                     "https://www.instagram.com/ringshot.game?ref=app"}));
    EXPECT_EQ(clicks(), 2);
}
