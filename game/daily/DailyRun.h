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
    static constexpr const char* BEST_RUN_KEY = "Daily best run";  // the run that set the best

    // Scene and designer data.
    platform::GameObject* _entry = nullptr;  // the start screen's button
    platform::Text* _entryTxt = nullptr;
    platform::GameObject* _lossPanel = nullptr;  // in the loss menu: streak and share
    platform::Text* _streakTxt = nullptr;
    platform::Text* _shareConfirmTxt = nullptr;
    platform::Text* _bestLabelTxt = nullptr;  // the loss menu's label over the best score
    platform::Text* _noticeTxt = nullptr;     // a short notice on the start screen
    std::string _resultLine = "Ringshot daily {date}: {score} ({streak}-day streak)";
    std::string _link;  // the page; "?daily=DATE" is added, and "&run=" with the run's replay
    std::string _copiedWords = "Copied";
    std::string _sharedWords = "Shared";
    std::string _failedWords = "Could not share";
    std::string _dayBestWords = "TODAY'S BEST";  // the best label in a daily run
    std::string _badLinkWords = "That daily link has no date";
    float _confirmationTime = 2;
    float _noticeTime = 4;

    // The last day that can be stored is today plus this: a player a time zone ahead may
    // open tomorrow's link.
    static constexpr int32_t kGraceDays = 1;

    // The front end's --daily: the Daily entry plays this date, and the run is begun at once.
    std::optional<daily::Date> fixedDate;
    // The day it is for the streak; the UTC clock when empty (tests set it).
    std::optional<daily::Date> fixedToday;
    // The page's ?daily= was not a date: the game starts as usual and says so.
    bool badLink = false;
    // The replay of the run that just ended, in its text form (safe in an address), set by the
    // front end that records it; empty: the link names only the day.
    std::string sharedRun;
    // A shared run's link that cannot be played: why, in the player's words (empty: none).
    std::string sharedRunNotice;

    bool active = false;  // this run is the day's
    daily::Date date;
    int32_t best = 0;
    int32_t streak = 0;
    int32_t lastScore = 0;
    // False for a date before the last day played or after today: nothing is stored.
    bool recording = false;
    bool newBest = false;  // this run raised the day's best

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
    // Whether the loss menu says NEW BEST: of the day in a daily run.
    bool newBestToShow(bool allTime) const { return active ? newBest : allTime; }
    daily::Date today() const { return fixedToday ? *fixedToday : daily::todayUtc(); }
    // Says a line for a few seconds on the start screen.
    void notice(const std::string& words);
    // The share confirmation shown now (empty when none).
    const std::string& confirmation() const;
    const std::string& noticeShown() const;
    std::string resultLine() const;
    std::string shareAddress() const;

  private:
    platform::Random generator_{0};
    std::string entryWords_;
    std::string streakWords_;
    std::string bestLabelWords_;
    uint32_t confirmation_ = 0;   // which confirmation the running wait may clear
    uint32_t notice_ = 0;         // which notice the running wait may clear
    bool awaitingShare_ = false;  // the device answers a share later
    void showPanel();
    // The entry as a key (true), or as the day's label that a press goes through (false).
    void setEntryPressable(bool pressable);
    void confirmShare(platform::ShareOutcome outcome);
    // The words with {date}, {score}, {best} and {streak} filled in.
    std::string fill(std::string words) const;
    platform::Routine clearConfirmation(uint32_t which);
    platform::Routine clearNotice(uint32_t which);
};
