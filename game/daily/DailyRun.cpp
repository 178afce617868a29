#include "game/daily/DailyRun.h"

#include <algorithm>
#include <string_view>

#include "game/audio/AudioAndVibrationManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/play/GameManeger.h"
#include "game/ui/UIManeger.h"
#include "platform/engine.h"
#include "platform/ui.h"

DailyRun* DailyRun::instance = nullptr;

namespace {

void replaceAll(std::string& s, std::string_view key, std::string_view value) {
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
    if (_entryTxt) entryWords_ = _entryTxt->text();
    if (_streakTxt) streakWords_ = _streakTxt->text();
    if (_lossPanel) _lossPanel->setActive(false);
    if (_entry) _entry->setActive(false);
    if (_shareConfirmTxt) _shareConfirmTxt->setText({});
}

void DailyRun::start() {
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
}

void DailyRun::DailyBtnClick() {
    if (AudioAndVibrationManeger::instance)
        AudioAndVibrationManeger::instance->play("Buttons click");
    begin();
}

void DailyRun::begin() {
    date = fixedDate ? *fixedDate : daily::todayUtc();
    const int32_t day = daily::dayNumber(date);
    platform::SettingsStore& settings = engine().settings();
    const bool played = settings.hasKey(DAY_KEY);
    const int32_t last = played ? settings.getInt(DAY_KEY) : 0;
    recording = !played || day >= last;
    if (played && day == last) {
        best = settings.getInt(BEST_KEY);
        streak = std::max<int32_t>(1, settings.getInt(STREAK_KEY));
    } else if (recording) {
        streak = played && day == last + 1 ? settings.getInt(STREAK_KEY) + 1 : 1;
        best = 0;
        settings.setInt(DAY_KEY, day);
        settings.setInt(BEST_KEY, 0);
        settings.setInt(STREAK_KEY, streak);
        settings.save();
    } else {
        // An earlier day replayed (a designer's --daily): the streak stands, the best is this
        // session's.
        streak = settings.getInt(STREAK_KEY);
        best = 0;
    }
    active = true;
    lastScore = 0;

    generator_.seed(daily::seedOf(date));
    if (LevelDesigner* ld = LevelDesigner::Instance) {
        ld->useGenerator(&generator_);
        ld->ResetToStartLevel();
        // Before the intro has put the rings out, it does so itself.
        if (GameManeger::Instance && GameManeger::Instance->_started) ld->ShowTargetAndStation();
    }
    if (_entryTxt) _entryTxt->setText(entryWords_ + " " + daily::formatDate(date));
    // The entry stays as the day's label; a press there is the start of a throw.
    if (_entry)
        if (auto* b = _entry->getComponent<platform::Button>()) b->enabled = false;
    showPanel();
}

void DailyRun::end() {
    if (!active) return;
    active = false;
    if (LevelDesigner::Instance) LevelDesigner::Instance->useGenerator(nullptr);
    if (_entryTxt) _entryTxt->setText(entryWords_);
    if (_entry)
        if (auto* b = _entry->getComponent<platform::Button>()) b->enabled = true;
    if (_lossPanel) _lossPanel->setActive(false);
}

void DailyRun::scored(int32_t total) {
    if (!active) return;
    lastScore = total;
    if (total <= best) return;
    best = total;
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
    return _link + (_link.find('?') == std::string::npos ? "?" : "&") +
           "daily=" + daily::formatDate(date);
}

void DailyRun::ShareBtnClick() {
    if (AudioAndVibrationManeger::instance)
        AudioAndVibrationManeger::instance->play("Buttons click");
    const platform::ShareOutcome outcome = engine().share(resultLine(), shareAddress());
    if (!_shareConfirmTxt) return;
    switch (outcome) {
        case platform::ShareOutcome::Copied:
            _shareConfirmTxt->setText(_copiedWords);
            break;
        case platform::ShareOutcome::Shared:
            _shareConfirmTxt->setText(_sharedWords);
            break;
        case platform::ShareOutcome::Failed:
            _shareConfirmTxt->setText(_failedWords);
            break;
    }
    startRoutine(clearConfirmation(++confirmation_));
}

platform::Routine DailyRun::clearConfirmation(uint32_t which) {
    co_await platform::WaitSeconds{_confirmationTime};
    // A later press has its own wait.
    if (which == confirmation_ && _shareConfirmTxt) _shareConfirmTxt->setText({});
}
