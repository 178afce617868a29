// Every menu as a player meets it in the window: in each state, every button drawn and not
// covered is tapped at the centre of what it draws, through the desktop app's pointer (the ad
// on screen takes the taps while it is up), and what its handler does is seen.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/daily/DailyRun.h"
#include "game/level/LevelDesigner.h"
#include "game/play/GameManeger.h"
#include "game/targets/Target.h"
#include "game/ui/UIManeger.h"
#include "platform/ads.h"
#include "platform/camera.h"
#include "platform/desktop/desktop_app.h"
#include "platform/headless.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "scene/GameScene.h"
#include "scene/headless/DailyLevels.h"

using namespace platform;

namespace {

// What each button's handler does that can be seen from outside: the start of a line it makes.
const std::map<std::string, std::string> kEffects = {
    {"PauseBtnClick", "info: pause_BtnClick"},
    {"ResumeBtnClick", "info: resume_BtnClick"},
    {"RestartBtnClick", "info: restart_BtnClick"},
    {"ContinueBtnClick", "info: continue_BtnClick"},
    {"NothanksBtnClick", "info: nothanks_BtnClick"},
    {"WatchBtnClick", "info: watch_BtnClick"},
    {"SettingBtnClick", "trace: trigger \"Setting menu ("},
    {"AboutBtnClick", "trace: trigger \"About meno (show)\""},
    {"OkAboutBtnClick", "trace: trigger \"About meno (hide)\""},
    {"NoExitBtnClick", "trace: trigger \"Exit menu (hide)\""},
    {"YesExitBtnClick", "trace: quit"},
    {"SoundBtnClick", "trace: settings set \"Sound mute\""},
    {"MusicBtnClick", "trace: settings set \"Music mute\""},
    {"VibrationBtnClick", "trace: settings set \"Vibration mute\""},
    {"ColourSymbolsBtnClick", "trace: settings set \"Colour symbols\""},
    {"RatingBtnClick", "trace: open \"https://play.google.com/store/apps/details?id="},
    {"InstagramBtnClick", "trace: open \"https://www.instagram.com/"},
    {"DailyBtnClick", "trace: settings set \"Daily day\""},
    {"ShareBtnClick", "trace: share \"Ringshot daily "},
};
// The close button of the ad the desktop draws over the game.
const char* kAdClose = "ad close";

using Names = std::set<std::string>;
const Names kBottom = {"SettingBtnClick", "RatingBtnClick", "InstagramBtnClick", "AboutBtnClick"};
const Names kSwitches = {"SoundBtnClick", "MusicBtnClick", "VibrationBtnClick",
                         "ColourSymbolsBtnClick"};
Names operator+(Names a, const Names& b) {
    a.insert(b.begin(), b.end());
    return a;
}
const Names kStart = kBottom + Names{"DailyBtnClick"};

class Walk {
  public:
    Walk() {
        rt_.settings().setInt("Best score", 1);  // a record to beat with the first score
        ringshot::GameDataFiles files = ringshot::defaultDataFiles();
        nlohmann::json data, animations;
        DataIssues issues;
        EXPECT_TRUE(ringshot::loadGameData(files, data, animations, issues));
        ringshot::SceneContent content;
        content.pixels = true;  // the font: texts are drawn, so their buttons can be seen
        scene_ = ringshot::buildGameScene(rt_.engine(), data, animations, issues, content);
        EXPECT_TRUE(issues.ok());
        DesktopOptions o;
        o.ads = &rt_.ads();
        app_ = std::make_unique<DesktopApp>(rt_.engine(), o);
    }

    void run(double seconds) { rt_.runSeconds(seconds); }

    // The buttons a player can see now, by handler.
    std::map<std::string, UISystem::VisibleButton> visible() {
        std::map<std::string, UISystem::VisibleButton> out;
        if (rt_.ads().shownFormat()) {
            out[kAdClose] = {nullptr, app_->adScreen().closeButton()};  // over everything
            return out;
        }
        for (const auto& v : rt_.engine().ui().visibleButtons()) out[v.button->onClick.handler] = v;
        return out;
    }

    // In state `where` exactly the buttons `want` can be seen.
    void expect(const char* where, const Names& want) {
        state_ = where;
        Names got;
        for (const auto& [handler, v] : visible()) got.insert(handler);
        EXPECT_EQ(got, want) << "in " << where;
    }

    // Taps the button at the centre of what it draws and checks its handler ran; then lets
    // the menus settle.
    void press(const std::string& handler) {
        auto all = visible();
        auto it = all.find(handler);
        if (it == all.end()) {
            ADD_FAILURE() << handler << " is not to be seen in " << state_;
            return;
        }
        const Rect& r = it->second.drawn;
        const Vec2 at{r.x + r.w / 2, r.y + r.h / 2};
        const size_t events = rt_.events().size(), logs = rt_.logLines().size();
        app_->pointerPressed(at);
        rt_.frame();
        app_->pointerReleased(at);
        rt_.frame();
        if (handler == kAdClose) {
            EXPECT_FALSE(rt_.ads().shownFormat()) << "the ad stayed, in " << state_;
        } else {
            const std::string& effect = kEffects.at(handler);
            bool seen = false;
            for (size_t i = events; i < rt_.events().size(); ++i)
                seen |= formatTrace(rt_.events()[i]).rfind(effect, 0) == 0;
            for (size_t i = logs; i < rt_.logLines().size(); ++i) {
                const auto& l = rt_.logLines()[i];
                seen |=
                    (std::string(Log::levelName(l.level)) + ": " + l.text).rfind(effect, 0) == 0;
            }
            EXPECT_TRUE(seen) << handler << " tapped at (" << at.x << ", " << at.y << ") in "
                              << state_ << ": no " << effect;
        }
        if (!rt_.engine().quitRequested()) run(0.6);
    }
    void pressAll(const Names& handlers) {
        for (const auto& h : handlers) press(h);
    }

    // The words on a button.
    std::string label(const std::string& handler) {
        auto all = visible();
        auto it = all.find(handler);
        if (it == all.end() || !it->second.button) return "";
        std::string words;
        std::function<void(const GameObject&)> collect = [&](const GameObject& o) {
            if (auto* t = o.getComponent<Text>()) words += t->text();
            for (const GameObject* c : o.children()) collect(*c);
        };
        collect(it->second.button->gameObject());
        return words;
    }

    // A pull of the ball from one world point to another over 0.3 s, as a finger would.
    void drag(Vec2 from, Vec2 to) {
        Camera& cam = *rt_.engine().mainCamera();
        const Vec2 a = cam.worldToScreenPoint({from.x, from.y, 0});
        const Vec2 b = cam.worldToScreenPoint({to.x, to.y, 0});
        app_->pointerPressed(a);
        rt_.frame();
        for (int i = 1; i <= 18; ++i) {
            rt_.engine().input().pointerMove(a + (b - a) * (i / 18.0f));
            rt_.frame();
        }
        app_->pointerReleased(b);
        rt_.frame();
    }
    // From the start ring into the first target; then, from there, a throw down.
    void score() { drag({-1.4063f, -0.5f}, {-2.7063f, -1.2f}); }
    void lose() {
        drag({1.4063f, 0.5f}, {1.4063f, 2.5f});
        run(4);
    }

    bool sawTrigger(const std::string& name) const {
        for (const auto& e : rt_.events())
            if (formatTrace(e) == "trace: trigger \"" + name + "\"") return true;
        return false;
    }
    void backKey() {
        app_->backPressed();
        rt_.frame();
        run(0.6);
    }
    bool quit() { return rt_.engine().quitRequested(); }
    // Trace lines starting with `prefix`, in order.
    std::vector<std::string> traced(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : rt_.events())
            if (std::string line = formatTrace(e); line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    HeadlessRuntime& runtime() { return rt_; }
    const ringshot::GameScene& scene() const { return scene_; }

  private:
    HeadlessRuntime rt_{[] {
        HeadlessRuntime::Options o;
        o.seed = 1;
        return o;
    }()};
    ringshot::GameScene scene_;
    std::unique_ptr<DesktopApp> app_;
    const char* state_ = "";
};

}  // namespace

TEST(MenuWalk, EveryVisibleButtonOfEveryMenuWorksWhereItIsDrawn) {
    Walk w;
    w.run(4);  // the opening

    w.expect("start menu", kStart);
    w.pressAll({"RatingBtnClick", "InstagramBtnClick"});
    w.press("AboutBtnClick");
    w.expect("about", {"OkAboutBtnClick"});
    w.press("OkAboutBtnClick");
    w.press("SettingBtnClick");
    w.expect("start menu with settings", kStart + kSwitches);
    w.pressAll(kSwitches + Names{"RatingBtnClick", "InstagramBtnClick"});
    w.press("AboutBtnClick");
    w.expect("about over the settings", {"OkAboutBtnClick"});
    w.press("OkAboutBtnClick");
    w.press("SettingBtnClick");
    w.expect("start menu", kStart);
    w.backKey();
    w.expect("exit dialog over the start menu", {"YesExitBtnClick", "NoExitBtnClick"});
    EXPECT_EQ(w.label("YesExitBtnClick"), "Quit");
    EXPECT_EQ(w.label("NoExitBtnClick"), "Keep playing");
    w.press("NoExitBtnClick");
    w.expect("start menu", kStart);

    // The first score beats the stored best: the board comes up over the play.
    w.score();
    w.run(1.2);
    ASSERT_TRUE(w.sawTrigger("New Record board"));
    w.expect("new-record board", {"PauseBtnClick"});
    w.press("PauseBtnClick");
    const Names pause = kBottom + Names{"ResumeBtnClick", "RestartBtnClick"};
    w.expect("pause menu with the native ad", pause);
    w.pressAll({"RatingBtnClick", "InstagramBtnClick"});
    w.press("SettingBtnClick");
    w.expect("pause menu with settings", pause + kSwitches);
    w.pressAll(kSwitches);
    w.press("SettingBtnClick");
    w.press("AboutBtnClick");
    w.expect("about over the pause menu", {"OkAboutBtnClick"});
    w.press("OkAboutBtnClick");
    w.backKey();
    w.expect("exit dialog over the pause menu", {"YesExitBtnClick", "NoExitBtnClick"});
    w.press("NoExitBtnClick");
    w.expect("pause menu", pause);
    w.press("ResumeBtnClick");
    w.run(2);
    w.expect("play", {"PauseBtnClick"});
    w.press("PauseBtnClick");
    w.press("RestartBtnClick");
    w.expect("interstitial on screen", {kAdClose});
    w.press(kAdClose);
    w.run(3);
    w.expect("start menu after a restart", kStart);

    // A loss with the offer; the rewarded ad closed before it paid; the offer is gone.
    w.score();
    w.run(3);
    w.lose();
    w.expect("loss menu with the offer", {"ContinueBtnClick", "NothanksBtnClick", "WatchBtnClick"});
    w.press("ContinueBtnClick");
    w.expect("rewarded ad on screen", {kAdClose});
    w.press(kAdClose);
    w.expect("loss menu without the offer", {"RestartBtnClick", "WatchBtnClick"});
    w.press("RestartBtnClick");
    w.expect("interstitial on screen", {kAdClose});
    w.press(kAdClose);
    w.run(3);

    // The offer again in a new run, declined.
    w.score();
    w.run(3);
    w.lose();
    w.expect("loss menu with the offer", {"ContinueBtnClick", "NothanksBtnClick", "WatchBtnClick"});
    w.press("NothanksBtnClick");
    w.expect("interstitial on screen", {kAdClose});
    w.press(kAdClose);
    w.run(3);

    w.expect("start menu", kStart);
    w.backKey();
    w.press("YesExitBtnClick");
    EXPECT_TRUE(w.quit());
}

namespace {

// The target ring as the level dump sees it.
ringshot::LevelRecord shownLevel(const ringshot::GameScene& scene) {
    ringshot::LevelRecord r;
    GameObject& ring = *scene.levelDesigner->target;
    r.position = ring.position().xy();
    const Target& t = *ring.getComponent<Target>();
    for (int i = 0; i < t.activeRotator->childCount(); ++i)
        r.guards.push_back(t.activeRotator->child(i)->getComponent<SpriteRenderer>()->color);
    return r;
}

}  // namespace

// The day's run as a player meets it: the entry pressed where it is drawn gives the date's
// levels, a loss shows the day's best and the streak, and the result goes to the clipboard.
TEST(MenuWalk, TheDailyEntryPlaysTheDaysLevelsAndSharesTheResult) {
    // The day's levels as the dump builds them (before the walk: one game at a time).
    const daily::Date today = daily::todayUtc();
    const std::string day = daily::formatDate(today);
    std::string error;
    const auto levels = ringshot::dailyLevels(today, 2, error);
    ASSERT_EQ(levels.size(), 2u) << error;

    Walk w;
    w.run(4);
    w.press("DailyBtnClick");
    EXPECT_EQ(shownLevel(w.scene()).guards, levels[0].guards) << "the day's first ring";
    // The entry is now the day's label; the start menu is otherwise as before.
    w.expect("start menu of the daily run", kBottom);
    const DailyRun& run = *w.scene().daily;
    EXPECT_EQ(run._entryTxt->text(), "DAILY\n" + day);

    w.score();
    w.run(1.5);
    // Any score of the first step enters the same second level as the dump's.
    const ringshot::LevelRecord second = shownLevel(w.scene());
    EXPECT_EQ(second.guards, levels[1].guards);
    EXPECT_NEAR(second.position.x, levels[1].position.x, 1e-4);
    EXPECT_NEAR(second.position.y, levels[1].position.y, 1e-4);
    const int32_t score = w.scene().gameManeger->_score;
    ASSERT_GT(score, 0);

    w.run(2);
    w.lose();
    w.expect("daily loss menu with the offer",
             {"ContinueBtnClick", "NothanksBtnClick", "ShareBtnClick", "WatchBtnClick"});
    const UIManeger& ui = *w.scene().ui;
    EXPECT_EQ(ui._lossMenuBestScoreTxt->text(), std::to_string(score)) << "the day's best";
    EXPECT_EQ(run._streakTxt->text(), "DAILY " + day + "   1-DAY STREAK");
    EXPECT_EQ(w.runtime().settings().getInt(DailyRun::BEST_KEY), score);
    EXPECT_EQ(w.runtime().settings().getInt(DailyRun::STREAK_KEY), 1);

    w.press("ShareBtnClick");
    EXPECT_EQ(w.traced("trace: share"),
              std::vector<std::string>{
                  "trace: share \"Ringshot daily " + day + ": " + std::to_string(score) +
                  " (1-day streak)\" \"https://ringshot.game/?daily=" + day + "\""});
    EXPECT_EQ(run._shareConfirmTxt->text(), "Copied to the clipboard");
    w.run(2);
    EXPECT_EQ(run._shareConfirmTxt->text(), "") << "the confirmation is short";

    // Back on the start screen the run is an ordinary one again, and the entry offers the day.
    w.run(4);
    w.expect("daily loss menu once the offer is over",
             {"RestartBtnClick", "ShareBtnClick", "WatchBtnClick"});
    w.press("RestartBtnClick");
    w.expect("interstitial on screen", {kAdClose});
    w.press(kAdClose);
    w.run(3);
    w.expect("start menu after the daily run", kStart);
    EXPECT_EQ(run._entryTxt->text(), "DAILY");
    EXPECT_FALSE(run.active);
}
