#pragma once
// The day's run: the same levels for everyone on a UTC date, the day's best and the streak of
// days played (settings keys of our own), the start screen's entry and the loss menu's panel
// with the result to share.

#include <cstdint>
#include <optional>
#include <string>

#include "game/daily/DailyDate.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/services.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

class DailyRun : public platform::Component {
  public:
    static DailyRun* instance;
    // Beside the design's keys ("Best score", the mute switches).
    static constexpr const char* DAY_KEY = "Daily day";  // day number of the last day played
    static constexpr const char* BEST_KEY = "Daily best";
    static constexpr const char* STREAK_KEY = "Daily streak";

    // Scene and designer data.
    platform::GameObject* _entry = nullptr;  // the start screen's button
    platform::Text* _entryTxt = nullptr;
    platform::GameObject* _lossPanel = nullptr;  // in the loss menu: streak and share
    platform::Text* _streakTxt = nullptr;
    platform::Text* _shareConfirmTxt = nullptr;
    std::string _resultLine = "Ringshot daily {date}: {score} ({streak} rings in a row)";
    std::string _link;  // the page; "?daily=DATE" is added
    std::string _copiedWords = "Copied";
    std::string _sharedWords = "Shared";
    std::string _failedWords = "Could not share";
    float _confirmationTime = 2;

    // The front end's --daily: the Daily entry plays this date, and the run is begun at once.
    std::optional<daily::Date> fixedDate;

    bool active = false;  // this run is the day's
    daily::Date date;
    int32_t best = 0;
    int32_t streak = 0;
    int32_t lastScore = 0;
    bool recording = false;  // false for a date before the last day played: nothing is stored

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    const platform::EventTable* events() const override;  // DailyBtnClick, ShareBtnClick

    void DailyBtnClick();
    void ShareBtnClick();

    // Starts the day's levels from the first; the run is the day's until it ends.
    void begin();
    // The run is over (a restart): levels come from the shared generator again.
    void end();
    void scored(int32_t total);
    // What the loss menu shows as the best: the day's in a daily run.
    int32_t bestToShow(int32_t allTimeBest) const { return active ? best : allTimeBest; }
    std::string resultLine() const;
    std::string shareAddress() const;

  private:
    platform::Random generator_{0};
    std::string entryWords_;
    std::string streakWords_;
    uint32_t confirmation_ = 0;  // which confirmation the running wait may clear
    void showPanel();
    // The entry as a key (true), or as the day's label that a press goes through (false).
    void setEntryPressable(bool pressable);
    // The words with {date}, {score}, {best} and {streak} filled in.
    std::string fill(std::string words) const;
    platform::Routine clearConfirmation(uint32_t which);
};
