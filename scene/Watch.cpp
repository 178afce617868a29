/*
 * Plays a recorded run in an engine and scene of its own, and checks shared runs by playing them
 * without pixels or sound. start() builds everything from the replay's header, frame() feeds
 * recorded frames through step(), and leave() tears it all down. Because the game's classes find
 * each other through statics, scene building, stepping and teardown each happen inside a Turn,
 * which swaps the playback's instances in and the live ones back. Touches only set flags such as
 * leaveAsked_; the owner reads them and calls leave() itself.
 */
#include "scene/Watch.h"

#include <algorithm>

#include "game/ads/AdsManeger.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/daily/DailyRun.h"
#include "game/effects/ColourSymbols.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/play/GameManeger.h"
#include "game/targets/DottedLine.h"
#include "game/ui/UIManeger.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/headless.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "scene/StartScore.h"
#include "scene/headless/RunRecording.h"

namespace ringshot {

// The game's classes each keep one instance in a static; two scenes alive at once take turns:
// the playback's are in place only while it runs or is torn down.
struct Watch::Singletons {
    GameManeger* game = nullptr;
    UIManeger* ui = nullptr;
    LevelDesigner* levels = nullptr;
    AudioAndVibrationManeger* audio = nullptr;
    AdsManeger* ads = nullptr;
    DailyRun* daily = nullptr;
    DottedLine* dots = nullptr;
    VFXManeger* vfx = nullptr;
    ScoreReceiveVFXManeger* popups = nullptr;
    ColourSymbols* symbols = nullptr;

    // The values are matched to the fields by position, so their order must follow the
    // declarations above. A new per-class instance needs a field and a line in both functions;
    // without them the two scenes would share that static.
    static Singletons current() {
        return {GameManeger::Instance,
                UIManeger::instance,
                LevelDesigner::Instance,
                AudioAndVibrationManeger::instance,
                AdsManeger::instance,
                DailyRun::instance,
                DottedLine::instance,
                VFXManeger::Instance,
                ScoreReceiveVFXManeger::Instance,
                ColourSymbols::instance};
    }
    void install() const {
        GameManeger::Instance = game;
        UIManeger::instance = ui;
        LevelDesigner::Instance = levels;
        AudioAndVibrationManeger::instance = audio;
        AdsManeger::instance = ads;
        DailyRun::instance = daily;
        DottedLine::instance = dots;
        VFXManeger::Instance = vfx;
        ScoreReceiveVFXManeger::Instance = popups;
        ColourSymbols::instance = symbols;
    }
};

namespace {

// Puts `mine` in place for a scope, then what was there.
class Turn {
  public:
    // theirs_ is read while the other scene's instances are still in place; installing first would
    // lose them.
    explicit Turn(Watch::Singletons& mine) : mine_(mine), theirs_(Watch::Singletons::current()) {
        mine_.install();
    }
    ~Turn() {
        // Whatever the scope left in the statics is saved, not what was installed. start() relies
        // on this: it goes in with empty pointers and comes out with those of the scene it built.
        mine_ = Watch::Singletons::current();
        theirs_.install();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

  private:
    Watch::Singletons& mine_;
    Watch::Singletons theirs_;
};

}  // namespace

bool storedBestRun(const platform::SettingsStore& settings, platform::Replay& out) {
    std::string text, why;
    // The decoder's reason is dropped, so a missing key, an empty text and a text that does not
    // decode all look alike to the caller.
    return settings.getString(GameManeger::BEST_RUN, text) && !text.empty() &&
           platform::decodeReplayText(text, out, why);
}

const char* sharedRunWord(SharedRunProblem problem) {
    switch (problem) {
        case SharedRunProblem::None:
            break;
        case SharedRunProblem::Unreadable:
            return "replay.unreadable";
        case SharedRunProblem::OtherData:
            return "replay.otherData";
        case SharedRunProblem::Future:
            return "replay.future";
        case SharedRunProblem::NotItsResult:
            return "replay.notItsResult";
    }
    return "";
}

// The cheap checks come first and the full playthrough last. `out` is assigned only when
// everything has passed, and `detail` only when the run was played and ended differently.
SharedRunProblem checkSharedRun(std::string_view date, std::string_view text,
                                const WatchSources& sources, daily::Date today,
                                platform::Replay& out, std::string* detail) {
    const std::optional<daily::Date> day = daily::parseDate(date);
    if (!day) return SharedRunProblem::Unreadable;
    // No day still to come, by the daily run's own rule.
    if (daily::dayNumber(*day) > daily::dayNumber(today) + DailyRun::kGraceDays)
        return SharedRunProblem::Future;
    platform::Replay r;
    std::string why;
    if (!platform::decodeReplayText(text, r, why)) return SharedRunProblem::Unreadable;
    // start() compares the hashes again, so once this has passed, a failure there means that the
    // data is absent or the scene did not build.
    if (r.dataHash != sources.dataHash) return SharedRunProblem::OtherData;
    // The day the link names is the run's (one begun later by the Daily entry is checked
    // once played).
    if (r.dailyDay >= 0 && r.dailyDay != daily::dayNumber(*day))
        return SharedRunProblem::NotItsResult;
    // Played through without pixels: the same steps, only nothing is drawn.
    WatchSources quiet = sources;
    // With no live engine in the sources, start() and leave() do not touch the game's sound during
    // the check.
    quiet.content.pixels = false;
    quiet.audio = nullptr;
    quiet.live = nullptr;
    Watch check;
    if (!check.start(r, Watch::Kind::Shared, quiet, why)) return SharedRunProblem::OtherData;
    // skip() only sets a flag; the single frame() after it then plays all that is left.
    check.skip();
    check.frame();
    // A playback that quits early is not finished and fails here. The last comparison is between
    // two optionals, so a run that never had a day fails as well.
    const bool same = check.finished() && check.score() == r.score && check.level() == r.level &&
                      check.stateHash() == r.endHash &&
                      check.engine().time().frameCount() == r.frameCount() && check.day() == day;
    if (!same && detail)
        *detail = "it plays to score " + std::to_string(check.score()) + " at level " +
                  std::to_string(check.level()) + " in " +
                  std::to_string(check.engine().time().frameCount()) + " frames, not score " +
                  std::to_string(r.score) + " at level " + std::to_string(r.level) + " in " +
                  std::to_string(r.frameCount());
    // This must come after the comparison and the detail text, since both read the engine that
    // leave() destroys.
    check.leave();
    if (!same) return SharedRunProblem::NotItsResult;
    out = std::move(r);
    return SharedRunProblem::None;
}

// Singletons is only declared in the header, so the constructor and destructor have to be defined
// here, where the type is complete.
Watch::Watch() : own_(std::make_unique<Singletons>()) {}

Watch::~Watch() { leave(); }

bool Watch::start(platform::Replay replay, Kind kind, const WatchSources& sources,
                  std::string& error) {
    // Any earlier playback ends first, even if this start then fails.
    leave();
    if (!sources.data || !sources.animations) {
        error = "no data to build the playback from";
        return false;
    }
    if (replay.dataHash != sources.dataHash) {
        error = "recorded on other data";
        return false;
    }
    replay_ = std::move(replay);
    kind_ = kind;
    auto settings = std::make_unique<platform::MemorySettingsStore>();
    for (const platform::ReplaySetting& s : replay_.settings) settings->setInt(s.key, s.value);
    settings_ = std::move(settings);
    ads_ = std::make_unique<platform::SimulatedAdNetwork>();
    host_ = std::make_unique<platform::HeadlessAppHost>();
    platform::EngineServices services;
    services.settings = settings_.get();
    services.ads = ads_.get();
    services.app = host_.get();
    services.audio = sources.audio;
    engine_ = std::make_unique<platform::Engine>(services);
    // Seeding comes before the scene is built, so that any random numbers drawn while building
    // already follow the recording.
    engine_->random().seed(replay_.seed);
    *own_ = Singletons{};
    // This runs before the Turn opens, so the statics still hold the other scene's instances
    // during the call.
    if (sources.prepare) sources.prepare(*engine_, sources.content.pixels);
    platform::DataIssues issues;
    {
        Turn turn(*own_);
        SceneContent content = sources.content;
        content.languages = {replay_.language};
        scene_ = buildGameScene(*engine_, *sources.data, *sources.animations, issues, content);
        if (issues.ok() && scene_.daily) {
            // A negative dailyDay means the run did not start as a daily run, so fixedDate is left
            // alone; the recorded calendar day is pinned either way.
            if (replay_.dailyDay >= 0) scene_.daily->fixedDate = daily::dateOfDay(replay_.dailyDay);
            scene_.daily->fixedToday = daily::dateOfDay(replay_.today);
        }
    }
    if (!issues.ok()) {
        error = issues.errors.empty() ? "the playback's scene cannot be built" : issues.errors[0];
        // The Turn above must have closed by now: leave() opens its own and needs the instances
        // that the first one saved into own_.
        leave();
        return false;
    }
    requestStartScore(*engine_, scene_, static_cast<int32_t>(replay_.startScore));
    player_ = std::make_unique<platform::ReplayPlayer>(replay_);
    player_->setUp(*engine_, *ads_, *host_);
    // live_ is set only after the last failure return, so a failed start neither hushes the game
    // nor lifts a hush.
    live_ = sources.live;
    if (live_) live_->audio().hush(true);
    speed_ = 1;
    // The same Watch can be started again, so flags left by an earlier playback are cleared.
    skipping_ = asking_ = ended_ = leaveAsked_ = playDayAsked_ = pressing_ = false;
    if (UIManeger* ui = scene_.ui) {
        if (ui->_replayBar) ui->_replayBar->setActive(true);
        if (ui->_replaySpeedTxt) ui->_replaySpeedTxt->setText(ui->_replaySpeedWords[0]);
    }
    return true;
}

void Watch::leave() {
    // engine_ marks an active playback, which makes a second call, or the destructor's, do
    // nothing.
    if (!engine_) return;
    {
        // Teardown runs with the playback's instances in place, so code that reaches for a static
        // while being destroyed does not find the live game's. The engine goes before the host,
        // ads and settings because it was given plain pointers to them.
        Turn turn(*own_);
        player_.reset();
        scene_ = GameScene{};
        engine_.reset();
    }
    *own_ = Singletons{};
    if (live_) live_->audio().hush(false);
    live_ = nullptr;
    host_.reset();
    ads_.reset();
    settings_.reset();
}

// Without a player the playback counts as finished, so step() does nothing before a start or after
// leave().
bool Watch::finished() const { return !player_ || player_->finished(); }

void Watch::step() {
    if (finished()) return;
    Turn turn(*own_);
    // next() is evaluated before frameTicks() begins, so the recorded input is in place when the
    // frame runs.
    engine_->frameTicks(player_->next(*engine_, *ads_, *host_));
}

void Watch::frame() {
    if (!engine_ || asking_ || ended_) return;
    if (skipping_) {
        while (!finished() && !engine_->quitRequested()) step();
    } else {
        // step() does nothing once the run is over, so an odd count is fine: 5 frames at 2x take
        // three calls, of 2, 2 and 1.
        for (int i = 0; i < speed_; ++i) step();
    }
    if (finished()) showEnd();
}

void Watch::setSpeed(int speed) {
    // The clamp also keeps the index into the speed words at 0 or 1.
    speed_ = std::clamp(speed, 1, 2);
    if (scene_.ui && scene_.ui->_replaySpeedTxt)
        scene_.ui->_replaySpeedTxt->setText(scene_.ui->_replaySpeedWords[speed_ - 1]);
}

void Watch::skip() { skipping_ = true; }

void Watch::showEnd() {
    ended_ = true;
    UIManeger* ui = scene_.ui;
    if (!ui) return;
    // Nothing left to speed up or skip: the bar keeps only its way out.
    if (ui->_replayBar)
        for (platform::GameObject* child : ui->_replayBar->children()) {
            // Children without a button stay as they are. The handler name has to match the one
            // tap() tests.
            const auto* b = child->getComponent<platform::Button>();
            if (b && b->onClick.handler != "ReplayLeaveClick") child->setActive(false);
        }
    if (kind_ != Kind::Shared) return;
    // A shared run ends on its card: the score this playback reached, and that day to play.
    if (ui->_replayEnd) ui->_replayEnd->setActive(true);
    if (ui->_replayEndScoreTxt) ui->_replayEndScoreTxt->setText(std::to_string(score()));
    const std::optional<daily::Date> played = day();
    if (ui->_replayEndDayTxt)
        ui->_replayEndDayTxt->setText(played ? daily::formatDate(*played) : "");
    if (ui->_replayPlayDayBtn) ui->_replayPlayDayBtn->setActive(played.has_value());
}

void Watch::showAsk(bool show) {
    asking_ = show;
    if (scene_.ui && scene_.ui->_replayAsk) scene_.ui->_replayAsk->setActive(show);
}

uint32_t Watch::score() const {
    // A negative score becomes 0; cast directly, -1 would turn into 4294967295.
    return scene_.gameManeger ? static_cast<uint32_t>(std::max(scene_.gameManeger->_score, 0)) : 0;
}

uint32_t Watch::level() const {
    return scene_.gameManeger ? static_cast<uint32_t>(std::max(scene_.gameManeger->_numberLevel, 0))
                              : 0;
}

uint64_t Watch::stateHash() { return engine_ ? runStateHash(scene_, *engine_) : 0; }

std::optional<daily::Date> Watch::day() const {
    // The scene's own daily run comes first, because a run that entered it later has no day in its
    // header.
    if (scene_.daily && scene_.daily->active) return scene_.daily->date;
    if (replay_.dailyDay >= 0) return daily::dateOfDay(replay_.dailyDay);
    return std::nullopt;
}

std::optional<daily::Date> Watch::takePlayDay() {
    if (!playDayAsked_) return std::nullopt;
    // Call this before leave(): a day known only from the scene is gone once the scene is reset.
    playDayAsked_ = false;
    return day();
}

namespace {

// The first shown button of `root`'s tree under `at` (screen pixels), its handler.
std::string buttonIn(const platform::GameObject& root, platform::Vec2 at, float scale) {
    if (!root.activeInHierarchy()) return {};
    // Children are searched before their parent, so a button nested in another one wins, and among
    // siblings the first match does.
    for (const platform::GameObject* child : root.children()) {
        std::string found = buttonIn(*child, at, scale);
        if (!found.empty()) return found;
    }
    const auto* button = root.getComponent<platform::Button>();
    const auto* rect = root.getComponent<platform::RectTransform>();
    if (!button || !rect) return {};
    platform::Rect r = rect->canvasRect();
    // The rectangle is in canvas units and the touch in pixels: at scale 2, a button at x 10 and
    // 100 wide covers 20 to 220.
    r = {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
    return r.contains(at) ? button->onClick.handler : std::string();
}

}  // namespace

std::string Watch::buttonAt(platform::Vec2 at) const {
    const UIManeger* ui = scene_.ui;
    if (!ui) return {};
    const auto* canvas = ui->gameObject().getComponent<platform::Canvas>();
    const float scale = canvas ? canvas->scaleFactor() : 1;
    // The question covers the rest while it is up.
    if (asking_) return ui->_replayAsk ? buttonIn(*ui->_replayAsk, at, scale) : std::string();
    for (const platform::GameObject* layer : {ui->_replayBar, ui->_replayEnd}) {
        if (!layer) continue;
        std::string found = buttonIn(*layer, at, scale);
        if (!found.empty()) return found;
    }
    return {};
}

void Watch::press(platform::Vec2 at) {
    if (!engine_) return;
    pressing_ = true;
    pressed_ = buttonAt(at);
}

void Watch::release(platform::Vec2 at) {
    if (!engine_ || !pressing_) return;
    pressing_ = false;
    const std::string handler = buttonAt(at);
    // Handlers are compared, not objects. A press on a button released elsewhere does nothing,
    // while a press and release both off the buttons opens the question.
    if (handler != pressed_) return;  // slid off: no tap
    if (handler.empty()) {
        if (!asking_) showAsk(true);
        return;
    }
    tap(handler);
}

void Watch::back() {
    if (engine_) showAsk(!asking_);
}

void Watch::tap(const std::string& handler) {
    if (handler == "ReplaySpeedClick")
        setSpeed(speed_ == 1 ? 2 : 1);
    else if (handler == "ReplaySkipClick")
        skip();
    else if (handler == "ReplayLeaveClick" || handler == "ReplayYesClick")
        leaveAsked_ = true;
    else if (handler == "ReplayNoClick")
        showAsk(false);
    else if (handler == "ReplayPlayDayClick") {
        // Both flags are needed: the playback has to be left before the chosen day can be played
        // in the live game.
        playDayAsked_ = true;
        leaveAsked_ = true;
    }
}

}  // namespace ringshot
