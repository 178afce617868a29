#include "game/daily/DailyRun.h"

#include <algorithm>
#include <string_view>

#include "game/audio/AudioAndVibrationManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/play/GameManeger.h"
#include "game/play/StoredNumber.h"
#include "game/ui/UIManeger.h"
#include "platform/engine.h"
#include "platform/ui.h"

DailyRun* DailyRun::instance = nullptr;

namespace {

// The last day the calendar takes (9999-12-31); a streak is at most the days up to its day.
constexpr int32_t kLastDay = 2932896;

void replaceAll(std::string& s, std::string_view key, std::string_view value) {
    // The search resumes after the inserted value, so a value containing the key cannot loop
    // forever. The key must not be empty.
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
        s.replace(at, key.size(), value);
}

}  // namespace

void DailyRun::awake() {
    if (!instance) instance = this;
    // With another game on the same settings: the later day stands, and within a day the
    // higher best.
    platform::SettingsStore& settings = engine().settings();
    settings.setMerge(DAY_KEY, {platform::SettingsMerge::Kind::Highest, {}});
    settings.setMerge(BEST_KEY, {platform::SettingsMerge::Kind::Highest, DAY_KEY});
    settings.setMerge(STREAK_KEY, {platform::SettingsMerge::Kind::Newer, DAY_KEY});
    settings.setMerge(BEST_RUN_KEY,
                      {platform::SettingsMerge::Kind::Newer, {}, INT32_MAX, BEST_KEY});
    if (_entryTxt) entryWords_ = _entryTxt->text();
    if (_streakTxt) streakWords_ = _streakTxt->text();
    if (_bestLabelTxt) bestLabelWords_ = _bestLabelTxt->text();
    if (_noticeTxt) _noticeTxt->setText({});
    if (_lossPanel) _lossPanel->setActive(false);
    if (_entry) _entry->setActive(false);
    if (_shareConfirmTxt) _shareConfirmTxt->setText({});
}

void DailyRun::start() {
    if (badLink) notice(_badLinkWords);
    if (!sharedRunNotice.empty()) notice(sharedRunNotice);
    if (fixedDate) begin();
}

void DailyRun::onDestroy() {
    if (instance == this) instance = nullptr;
}

const platform::EventTable* DailyRun::events() const {
    static const platform::EventTable table = platform::makeEvents<DailyRun>(
        {{"DailyBtnClick", &DailyRun::DailyBtnClick}, {"ShareBtnClick", &DailyRun::ShareBtnClick}});
    return &table;
}

void DailyRun::update() {
    // The entry belongs to the start screen once the rings are out, and says which day is on.
    const UIManeger* ui = UIManeger::instance;
    const GameManeger* gm = GameManeger::Instance;
    const bool show = ui && ui->isStartMenuShowed && gm && gm->_started;
    if (_entry && show != _entry->activeSelf()) _entry->setActive(show);
    if (awaitingShare_)
        if (std::optional<platform::ShareOutcome> answer = engine().shareAnswer()) {
            awaitingShare_ = false;
            confirmShare(*answer);
        }
}

void DailyRun::DailyBtnClick() {
    if (UIManeger::instance && UIManeger::instance->underExitDialog()) return;
    if (AudioAndVibrationManeger::instance)
        AudioAndVibrationManeger::instance->play("Buttons click");
    begin();
}

void DailyRun::begin() {
    const int32_t latest = daily::dayNumber(today()) + kGraceDays;
    date = fixedDate ? *fixedDate : today();
    const int32_t day = daily::dayNumber(date);
    platform::SettingsStore& settings = engine().settings();
    platform::Log& log = engine().log();
    // Another game's save of a day after today must not win over ours either.
    settings.setMerge(DAY_KEY, {platform::SettingsMerge::Kind::Highest, {}, latest});
    bool played = settings.hasKey(DAY_KEY);
    const int32_t last = played ? readStoredNumber(settings, log, DAY_KEY, 0, kLastDay) : 0;
    if (played && last > latest) {
        // Stored from a link or a clock ahead of time: the days until then must still count.
        log.warning("settings: \"" + std::string(DAY_KEY) + "\" is " +
                    daily::formatDate(daily::dateOfDay(last)) +
                    ", after today: the next day played replaces it");
        played = false;
    }
    const auto stored = [&](const char* key, int32_t hi) {
        return played && settings.hasKey(key) ? readStoredNumber(settings, log, key, 0, hi) : 0;
    };
    // A day still to come may be played, but it is no day of the streak.
    recording = day <= latest && (!played || day >= last);
    if (played && day == last) {
        best = stored(BEST_KEY, INT32_MAX);
        streak = std::max<int32_t>(1, stored(STREAK_KEY, last + 1));
    } else if (recording) {
        streak = played && day == last + 1 ? stored(STREAK_KEY, last + 1) + 1 : 1;
        best = 0;
        settings.setInt(DAY_KEY, day);
        settings.setInt(BEST_KEY, 0);
        settings.setInt(STREAK_KEY, streak);
        settings.save();
    } else {
        // An earlier day replayed (a designer's --daily) or a later one: the streak stands, the
        // best is this session's.
        streak = stored(STREAK_KEY, last + 1);
        best = 0;
    }
    active = true;
    lastScore = 0;
    newBest = false;

    generator_.seed(daily::seedOf(date));
    // A pull in progress (one finger on the ball, another on the entry) ends with the level it
    // aims at: the day's first level is made anew.
    if (GameManeger::Instance) GameManeger::Instance->endDragWithoutThrow(false);
    if (LevelDesigner* ld = LevelDesigner::Instance) {
        ld->useGenerator(&generator_);
        ld->ResetToStartLevel();
        // Before the intro has put the rings out, it does so itself.
        if (GameManeger::Instance && GameManeger::Instance->_started) ld->ShowTargetAndStation();
    }
    if (_entryTxt) _entryTxt->setText(entryWords_ + "\n" + daily::formatDate(date));
    if (_bestLabelTxt) _bestLabelTxt->setText(_dayBestWords);
    // The entry stays as the day's label; a press there is the start of a throw.
    setEntryPressable(false);
    showPanel();
}

void DailyRun::end() {
    if (!active) return;
    active = false;
    if (LevelDesigner::Instance) LevelDesigner::Instance->useGenerator(nullptr);
    if (_entryTxt) _entryTxt->setText(entryWords_);
    setEntryPressable(true);
    if (_bestLabelTxt) _bestLabelTxt->setText(bestLabelWords_);
    if (_lossPanel) _lossPanel->setActive(false);
}

void DailyRun::setEntryPressable(bool pressable) {
    if (!_entry) return;
    if (auto* b = _entry->getComponent<platform::Button>()) b->enabled = pressable;
    // A label catches no press: the field under it takes the pull.
    if (auto* g = _entry->getComponent<platform::Graphic>()) g->raycastTarget = pressable;
    for (platform::GameObject* child : _entry->children())
        if (auto* g = child->getComponent<platform::Graphic>()) g->raycastTarget = pressable;
}

void DailyRun::scored(int32_t total) {
    if (!active) return;
    lastScore = total;
    if (total <= best) return;
    best = total;
    newBest = true;
    if (!recording) return;
    engine().settings().setInt(BEST_KEY, best);
    engine().settings().save();
    showPanel();
}

void DailyRun::showPanel() {
    if (_streakTxt) {
        _streakTxt->setText(fill(streakWords_));
    }
    if (_lossPanel) _lossPanel->setActive(true);
}

// Takes the words by value, so the template with its placeholders survives for the next fill.
std::string DailyRun::fill(std::string words) const {
    replaceAll(words, "{date}", daily::formatDate(date));
    replaceAll(words, "{score}", std::to_string(lastScore));
    replaceAll(words, "{best}", std::to_string(best));
    replaceAll(words, "{streak}", std::to_string(streak));
    return words;
}

std::string DailyRun::resultLine() const { return fill(_resultLine); }

std::string DailyRun::shareAddress() const {
    if (_link.empty()) return {};
    std::string address = _link + (_link.find('?') == std::string::npos ? "?" : "&") +
                          "daily=" + daily::formatDate(date);
    if (!sharedRun.empty()) address += "&run=" + sharedRun;
    return address;
}

void DailyRun::ShareBtnClick() {
    if (AudioAndVibrationManeger::instance)
        AudioAndVibrationManeger::instance->play("Buttons click");
    const platform::ShareOutcome outcome = engine().share(resultLine(), shareAddress());
    awaitingShare_ = outcome == platform::ShareOutcome::Pending;
    if (awaitingShare_) {
        // Until the device answers, an earlier confirmation would speak for this share.
        ++confirmation_;
        if (_shareConfirmTxt) _shareConfirmTxt->setText({});
        return;
    }
    confirmShare(outcome);
}

void DailyRun::confirmShare(platform::ShareOutcome outcome) {
    if (!_shareConfirmTxt) return;
    const std::string* words = nullptr;
    switch (outcome) {
        case platform::ShareOutcome::Copied:
            words = &_copiedWords;
            break;
        case platform::ShareOutcome::Shared:
            words = &_sharedWords;
            break;
        case platform::ShareOutcome::Failed:
            words = &_failedWords;
            break;
        case platform::ShareOutcome::Cancelled:
        case platform::ShareOutcome::Pending:
            break;  // the player closed the sheet: nothing happened to confirm
    }
    if (!words) return;
    _shareConfirmTxt->setText(*words);
    startRoutine(clearConfirmation(++confirmation_));
}

platform::Routine DailyRun::clearConfirmation(uint32_t which) {
    co_await platform::WaitSeconds{_confirmationTime};
    // A later press has its own wait.
    if (which == confirmation_ && _shareConfirmTxt) _shareConfirmTxt->setText({});
}

void DailyRun::notice(const std::string& words) {
    if (!_noticeTxt) return;
    _noticeTxt->setText(words);
    startRoutine(clearNotice(++notice_));
}

platform::Routine DailyRun::clearNotice(uint32_t which) {
    co_await platform::WaitSeconds{_noticeTime};
    if (which == notice_ && _noticeTxt) _noticeTxt->setText({});
}

const std::string& DailyRun::confirmation() const {
    static const std::string none;
    return _shareConfirmTxt ? _shareConfirmTxt->text() : none;
}

const std::string& DailyRun::noticeShown() const {
    static const std::string none;
    return _noticeTxt ? _noticeTxt->text() : none;
}
