#pragma once
// Everything on the UI canvas: menus through named animation triggers, the back key, the
// score text, the new-record effect, the loss menus with the continue countdown, the
// settings switches and the outbound links.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace platform {
class Image;
class Text;
class Button;
class RectTransform;
class ParticleSystem;
class Animator;
struct Sprite;
}  // namespace platform

class UIManeger : public platform::Component {
  public:
    static UIManeger* instance;

    std::string _instagramPageLink;
    float _totalTimeForTimer = 0;
    float _variableTime = 0;
    platform::Image* _progressFill = nullptr;
    platform::Text* _timerTxt = nullptr;
    bool _canStartTimerOfContinueWithAds = false;
    platform::RectTransform* _uiCanvasRectTransform = nullptr;
    platform::ParticleSystem* _newRecordVfxPs = nullptr;
    platform::Text* _scoreTxt = nullptr;
    platform::Text* _lossMenuScoreTxt = nullptr;
    platform::Text* _lossMenuBestScoreTxt = nullptr;
    platform::GameObject* _lossMenuNewBest = nullptr;  // shown when the run set the best score
    platform::GameObject* _startMenuBest = nullptr;    // the best score on the start screen
    platform::Text* _startMenuBestScoreTxt = nullptr;
    platform::GameObject* _HelpEfect = nullptr;
    platform::Button* _pauseBtn = nullptr;
    platform::Image* _soundBtnImg = nullptr;
    platform::Image* _vibrationBtnImg = nullptr;
    platform::Image* _musicBtnImg = nullptr;
    platform::Image* _soundBtnImgShodow = nullptr;
    platform::Image* _vibrationBtnImgShodow = nullptr;
    platform::Image* _musicBtnImgShodow = nullptr;
    const platform::Sprite* _soundBtnOnStatusSp = nullptr;
    const platform::Sprite* _musicBtnOnStatusSp = nullptr;
    const platform::Sprite* _vibrationBtnOnStatusSp = nullptr;
    const platform::Sprite* _soundBtnOffStatusSp = nullptr;
    const platform::Sprite* _musicBtnOffStatusSp = nullptr;
    const platform::Sprite* _vibrationBtnOffStatusSp = nullptr;
    platform::Animator* _animator = nullptr;
    bool isStartMenuShowed = false;
    bool _isSettingMenuShowed = false;
    bool _isPauseMenuShowed = false;
    bool _isLossMenuShowed = false;
    bool _isExitDialogShowed = false;
    bool _isAboutMenuShowed = false;  // the back key closes it before anything else
    // The loss menu shows its continue offer (until the countdown ends, continue finds no ad,
    // the ad closes unwatched, or the menu hides): the back key then declines it.
    bool _isContinueOffered = false;
    // Says that the rewarded video could not play; empty otherwise.
    platform::Text* _rewardVideoFailedTxt = nullptr;
    std::string _rewardVideoFailedWord;
    // Where the rating link goes: https:// + host + /store/apps/details?id= + identifier.
    std::string _storeHost;

    // Watching a run again. The front end answers the request after the frame (a playback has
    // none: its recorded taps on these buttons do nothing). The Best run button shows while
    // the store holds a best run; the playback's layers are shown by the front end.
    enum class WatchAsk : uint8_t { ThisRun, BestRun };
    std::function<void(WatchAsk)> _watchRequest;
    platform::GameObject* _bestRunBtn = nullptr;
    platform::GameObject* _replayBar = nullptr;
    platform::Text* _replaySpeedTxt = nullptr;
    platform::GameObject* _replayAsk = nullptr;
    platform::GameObject* _replayEnd = nullptr;
    platform::Text* _replayEndScoreTxt = nullptr;
    platform::Text* _replayEndDayTxt = nullptr;
    platform::GameObject* _replayPlayDayBtn = nullptr;
    std::string _replaySpeedWords[2];  // 1x, 2x

    void awake() override;
    void update() override;
    void onDestroy() override;
    const platform::EventTable* events() const override;  // buttons and animation events

    // Menu flow.
    void ShowFirstStartMenu();
    void ShowStartMenu();
    void HideStartMenu();
    void ShowPauseMenu();
    void HidePauseMenu();
    void showHeader(bool show);
    void SetScoreText(int32_t score);
    void PlayNewRecordVFX();
    void showGameName(bool show, bool isStartGame);
    void showDownBtns(bool show);
    void showSettingMenu();
    void hideSettingMenu();
    void showExitMenu();
    void hideExitMenu();
    void showAboutMenu();
    void hideAboutmenu();
    void EscapeButtonClick();
    bool underExitDialog() const;  // the quit question is up: nothing beneath answers
    void ShowHelpEfect();
    void HideHelpEfect();
    platform::Routine t();
    void playGameNameSound();
    void startGameAnimationEnded();
    void PauseBtnClick();
    void ResumeBtnClick();
    void SettingBtnClick();
    void AboutBtnClick();
    void OkAboutBtnClick();
    void YesExitBtnClick();
    void NoExitBtnClick();

    // Loss menus and the continue countdown.
    void ShowLossMenuWithContinue(int32_t score, int32_t bestScore);
    void ShowLossMenu(int32_t score, int32_t bestScore);
    void HideLossMenu();
    void ShowLossMenuAfterNotCompletWatchRewardVideo();
    // The rewarded video did not play: the offer stays, says so, and its countdown goes on.
    void ShowRewardVideoFailed();
    void startTimerForContinueWithAds();
    void timerOfContinueIsEnded();
    void ContinueBtnClick();
    void NothanksBtnClick();
    void RestartBtnClick();
    void WatchBtnClick();
    void BestRunBtnClick();

    // Settings switches and links.
    void changeSoundBtnStatus(bool mute);
    void changeMusicBtnStatus(bool mute);
    void changeVibrationBtnStatus(bool mute);
    void SoundBtnClick();
    void MusicBtnClick();
    void VibrationBtnClick();
    void RatingBtnClick();
    void InstagramBtnClick();

    // Helpers.
    void trigger(const char* name);
    void countdownStep();
    void showLossScores(int32_t score, int32_t bestScore);
    void showStartMenuBest();
    void showRewardVideoFailedNote(bool show);
    void withdrawContinueOffer();
    // What No thanks and Restart do, without their click: the back key does them too.
    void declineContinue();
    void restartFromMenu();
    void centreStartMenuBest();
    float _startMenuBestX = 0;  // where the designer put the best score's row
    bool _startMenuBestXRead = false;
    static constexpr long kNoDigits = -1000000;
    long _shownTimerDigits = kNoDigits;  // what _timerTxt shows, so it is rewritten only on change
};
