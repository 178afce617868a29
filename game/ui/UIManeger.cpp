#include "game/ui/UIManeger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "game/ads/AdsManeger.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/daily/DailyRun.h"
#include "game/play/GameManeger.h"
#include "game/ui/HelpHint.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/ui.h"

UIManeger* UIManeger::instance = nullptr;

namespace {
void playSound(const char* name) {
    if (AudioAndVibrationManeger::instance) AudioAndVibrationManeger::instance->play(name);
}

// Decimal digits without a heap allocation (short strings stay in place).
std::string digits(long value) {
    char buf[24];
    // to_chars writes no terminating zero, so the string is built from the two pointers. 24
    // characters hold a 64-bit long with its sign.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, end);
}

// Shows a switch's state on its icon and the icon's shadow; the icon alone says what is shown.
void changeBtnStatus(platform::Image* icon, platform::Image* shadow, const platform::Sprite* on,
                     const platform::Sprite* off, bool mute) {
    if (!icon) return;
    // Nothing is written when the icon already shows the wanted state. An icon holding neither
    // sprite passes both checks and is set, whatever mute says.
    if (icon->sprite == on && !mute) return;
    if (icon->sprite == off && mute) return;
    const platform::Sprite* chosen = mute ? off : on;
    icon->sprite = chosen;
    if (shadow) shadow->sprite = chosen;
}
}  // namespace

// Every menu change passes through here. The names are plain strings that the compiler cannot
// check, so they must match the animator's triggers letter for letter, spellings such as "About
// meno (show)" included.
void UIManeger::trigger(const char* name) {
    if (_animator) _animator->setTrigger(name);
}

void UIManeger::awake() {
    // The first instance to wake keeps the slot; onDestroy empties it only for that one, so
    // destroying a second instance leaves the pointer alone.
    if (!instance) instance = this;
    _animator = gameObject().getComponent<platform::Animator>();
    // Widens the emitter with the canvas: a width of 1080 gives an x scale of 10.8.
    if (_newRecordVfxPs && _uiCanvasRectTransform)
        _newRecordVfxPs->shapeScale = {_uiCanvasRectTransform->rect().w / 100.0f, 1, 1};
    if (_HelpEfect) _HelpEfect->setActive(false);
}

void UIManeger::update() {
    if (engine().input().backKeyDown()) EscapeButtonClick();
    if (_canStartTimerOfContinueWithAds) countdownStep();
}

void UIManeger::onDestroy() {
    if (instance == this) instance = nullptr;
}

const platform::EventTable* UIManeger::events() const {
    static const platform::EventTable table = platform::makeEvents<UIManeger>({
        {"PauseBtnClick", &UIManeger::PauseBtnClick},
        {"ResumeBtnClick", &UIManeger::ResumeBtnClick},
        {"SettingBtnClick", &UIManeger::SettingBtnClick},
        {"AboutBtnClick", &UIManeger::AboutBtnClick},
        {"OkAboutBtnClick", &UIManeger::OkAboutBtnClick},
        {"YesExitBtnClick", &UIManeger::YesExitBtnClick},
        {"NoExitBtnClick", &UIManeger::NoExitBtnClick},
        {"RestartBtnClick", &UIManeger::RestartBtnClick},
        {"WatchBtnClick", &UIManeger::WatchBtnClick},
        {"BestRunBtnClick", &UIManeger::BestRunBtnClick},
        {"ContinueBtnClick", &UIManeger::ContinueBtnClick},
        {"NothanksBtnClick", &UIManeger::NothanksBtnClick},
        {"SoundBtnClick", &UIManeger::SoundBtnClick},
        {"MusicBtnClick", &UIManeger::MusicBtnClick},
        {"VibrationBtnClick", &UIManeger::VibrationBtnClick},
        {"RatingBtnClick", &UIManeger::RatingBtnClick},
        {"InstagramBtnClick", &UIManeger::InstagramBtnClick},
        {"playGameNameSound", &UIManeger::playGameNameSound},
        {"startGameAnimationEnded", &UIManeger::startGameAnimationEnded},
        {"ShowHelpEfect", &UIManeger::ShowHelpEfect},
    });
    return &table;
}

// ---- menu flow ----

void UIManeger::ShowFirstStartMenu() {
    // The bottom buttons are left out here, unlike in ShowStartMenu; startGameAnimationEnded
    // brings them in once the opening animation reports its end.
    isStartMenuShowed = true;
    showStartMenuBest();
    showGameName(true, true);
}

void UIManeger::ShowStartMenu() {
    isStartMenuShowed = true;
    showStartMenuBest();
    showGameName(true, false);
    showDownBtns(true);
}

void UIManeger::HideStartMenu() {
    isStartMenuShowed = false;
    if (_bestRunBtn) _bestRunBtn->setActive(false);
    HideHelpEfect();
    showGameName(false, false);
    showDownBtns(false);
    showHeader(true);
    hideSettingMenu();
}

void UIManeger::ShowPauseMenu() {
    // Without an ads manager, or before a native ad has loaded, the plain pause menu is used. The
    // choice is made once per showing, so an ad that loads later does not change an open menu.
    bool withAd = AdsManeger::instance && AdsManeger::instance->isNativeLoaded;
    trigger(withAd ? "Pause menu with Ads (show)" : "Pause menu (show)");
    showDownBtns(true);
    _isPauseMenuShowed = true;
}

void UIManeger::HidePauseMenu() {
    trigger("Pause menu (hide)");
    showDownBtns(false);
    _isPauseMenuShowed = false;
    hideSettingMenu();
}

// The best score under the title, once there is one to show.
void UIManeger::showStartMenuBest() {
    const int32_t best = GameManeger::Instance ? GameManeger::Instance->_bestScore : 0;
    if (_startMenuBest) _startMenuBest->setActive(best > 0);
    // Read from the store, so a replay of this run finds the button where it was.
    if (_bestRunBtn) _bestRunBtn->setActive(engine().settings().hasKey(GameManeger::BEST_RUN));
    if (_startMenuBestScoreTxt && best > 0) _startMenuBestScoreTxt->setText(digits(best));
    if (best > 0) centreStartMenuBest();
}

// The label and the number stand either side of the row's middle; the row moves so that the
// two together are centred, however long the word and the number are.
void UIManeger::centreStartMenuBest() {
    auto* row = _startMenuBest ? _startMenuBest->getComponent<platform::RectTransform>() : nullptr;
    if (!row || !_startMenuBestScoreTxt) return;
    if (!_startMenuBestXRead) {
        _startMenuBestX = row->anchoredPosition.x;
        _startMenuBestXRead = true;
    }
    float label = 0;
    for (platform::GameObject* c : _startMenuBest->children())
        if (auto* t = c->getComponent<platform::Text>(); t && t != _startMenuBestScoreTxt)
            label = std::max(label, t->preferredWidth());
    row->anchoredPosition.x =
        _startMenuBestX + (label - _startMenuBestScoreTxt->preferredWidth()) / 2;
}

void UIManeger::showHeader(bool show) {
    if (_pauseBtn) _pauseBtn->interactable = show;
    trigger(show ? "Header (show)" : "Header (hide)");
}

void UIManeger::SetScoreText(int32_t score) {
    if (!_scoreTxt) return;
    _scoreTxt->setText(digits(score));
    startRoutine(t());
}

// Switching rich text on and off makes the text rebuild its layout a moment after the change.
platform::Routine UIManeger::t() {
    co_await platform::WaitSeconds{0.001f};
    // Tested again because the routine resumes later than SetScoreText, which made the first test.
    if (!_scoreTxt) co_return;
    _scoreTxt->setRichText(true);
    _scoreTxt->setRichText(false);
}

void UIManeger::PlayNewRecordVFX() {
    playSound("New record VFX");
    trigger("New Record board");
    if (_newRecordVfxPs) _newRecordVfxPs->play();
}

void UIManeger::showGameName(bool show, bool isStartGame) {
    if (show)
        trigger(isStartGame ? "Game name start (show)" : "Game name (show)");
    else if (!isStartGame)
        trigger("Game name (hide)");
}

void UIManeger::showDownBtns(bool show) { trigger(show ? "Down btns (show)" : "Down btns (hide)"); }

void UIManeger::showSettingMenu() {
    // The guard lets callers such as HideStartMenu and HidePauseMenu close the panel without
    // knowing whether it is open: a repeated call fires no trigger that could play the animation
    // again.
    if (_isSettingMenuShowed) return;
    _isSettingMenuShowed = true;
    trigger("Setting menu (show)");
}

void UIManeger::hideSettingMenu() {
    if (!_isSettingMenuShowed) return;
    _isSettingMenuShowed = false;
    trigger("Setting menu (hide)");
}

void UIManeger::showExitMenu() {
    _isExitDialogShowed = true;
    trigger("Exit menu (show)");
}

void UIManeger::hideExitMenu() {
    _isExitDialogShowed = false;
    trigger("Exit menu (hide)");
}

void UIManeger::showAboutMenu() {
    _isAboutMenuShowed = true;
    trigger("About meno (show)");
}

void UIManeger::hideAboutmenu() {
    _isAboutMenuShowed = false;
    trigger("About meno (hide)");
}

// The back key deals with what is on top, and never plays the click.
void UIManeger::EscapeButtonClick() {
    // A rewarded video on screen keeps the key to itself.
    if (AdsManeger::instance && AdsManeger::instance->_isRewardAdShowing) return;
    if (_isExitDialogShowed) return;  // only its own buttons answer
    if (_isAboutMenuShowed) {
        hideAboutmenu();
    } else if (_isSettingMenuShowed) {
        hideSettingMenu();
    } else if (_isLossMenuShowed) {
        if (_isContinueOffered)
            declineContinue();
        else
            restartFromMenu();
    } else if (!isStartMenuShowed && !_isPauseMenuShowed) {
        // What the pause button does, without its click: a run left running behind the menu
        // would lose its ball there.
        _isPauseMenuShowed = true;
        if (GameManeger::Instance) GameManeger::Instance->Pause();
    } else {
        showExitMenu();
    }
}

void UIManeger::ShowHelpEfect() {
    if (!_HelpEfect) return;
    _HelpEfect->setActive(true);
    // The hint shows the pull that scores the level on screen, from the ball itself.
    if (auto* hint = _HelpEfect->getComponent<HelpHint>()) hint->AimAtTarget();
}

void UIManeger::HideHelpEfect() {
    if (_HelpEfect) _HelpEfect->setActive(false);
}

void UIManeger::playGameNameSound() { playSound("Showing game name"); }

void UIManeger::startGameAnimationEnded() {
    showDownBtns(true);
    if (GameManeger::Instance) GameManeger::Instance->StartOnDeley();
}

// The quit question is modal from the frame it opens: while it fades in, a tap on what lies
// beneath it still reaches that, and must do nothing.
bool UIManeger::underExitDialog() const { return _isExitDialogShowed; }

void UIManeger::PauseBtnClick() {
    if (underExitDialog()) return;
    _isPauseMenuShowed = true;
    engine().log().info("pause_BtnClick");
    if (GameManeger::Instance) GameManeger::Instance->Pause();
    playSound("Buttons click");
}

void UIManeger::ResumeBtnClick() {
    if (underExitDialog()) return;
    playSound("Buttons click");
    engine().log().info("resume_BtnClick");
    if (GameManeger::Instance) GameManeger::Instance->Resume();
    HidePauseMenu();
}

void UIManeger::SettingBtnClick() {
    if (underExitDialog()) return;
    playSound("Buttons click");
    if (_isSettingMenuShowed)
        hideSettingMenu();
    else
        showSettingMenu();
}

void UIManeger::AboutBtnClick() {
    if (underExitDialog()) return;
    playSound("Buttons click");
    showAboutMenu();
}

void UIManeger::OkAboutBtnClick() {
    playSound("Buttons click");
    hideAboutmenu();
}

void UIManeger::YesExitBtnClick() {
    playSound("Buttons click");
    engine().quit();
}

void UIManeger::NoExitBtnClick() {
    playSound("Buttons click");
    hideExitMenu();
}

// ---- loss menus and the continue countdown ----

void UIManeger::showLossScores(int32_t score, int32_t bestScore) {
    // A ball lost in the frame the run was paused: the loss menu comes alone, and its countdown
    // runs.
    if (_isExitDialogShowed) hideExitMenu();
    if (_isAboutMenuShowed) hideAboutmenu();
    if (_isPauseMenuShowed) {
        HidePauseMenu();
        if (GameManeger::Instance) GameManeger::Instance->Resume();
    }
    showHeader(false);
    if (_lossMenuScoreTxt) _lossMenuScoreTxt->setText(digits(score));
    if (_lossMenuBestScoreTxt) _lossMenuBestScoreTxt->setText(digits(bestScore));
    if (_lossMenuNewBest) {
        const bool allTime = GameManeger::Instance && GameManeger::Instance->_isNewBestThisRun;
        // A daily run's menu shows the day's best, so its pill is for that best.
        _lossMenuNewBest->setActive(DailyRun::instance ? DailyRun::instance->newBestToShow(allTime)
                                                       : allTime);
    }
    showRewardVideoFailedNote(false);
}

void UIManeger::showRewardVideoFailedNote(bool show) {
    if (_rewardVideoFailedTxt) _rewardVideoFailedTxt->setText(show ? _rewardVideoFailedWord : "");
}

void UIManeger::ShowLossMenuWithContinue(int32_t score, int32_t bestScore) {
    showLossScores(score, bestScore);
    trigger("Loss menu with continue (show)");
    _isLossMenuShowed = true;
    _isContinueOffered = true;
    startTimerForContinueWithAds();
}

void UIManeger::ShowLossMenu(int32_t score, int32_t bestScore) {
    showLossScores(score, bestScore);
    trigger("Loss menu (show)");
    _isLossMenuShowed = true;
    _isContinueOffered = false;
}

void UIManeger::HideLossMenu() {
    trigger("Loss meno (hide)");
    _isLossMenuShowed = false;
    _isContinueOffered = false;
    if (_canStartTimerOfContinueWithAds) _canStartTimerOfContinueWithAds = false;
}

void UIManeger::ShowLossMenuAfterNotCompletWatchRewardVideo() { withdrawContinueOffer(); }

void UIManeger::withdrawContinueOffer() {
    _isContinueOffered = false;
    trigger("Translate from loss menu(with Continue btn) to Loss menu(without Continue btn)");
}

// Left stopped, the countdown would never turn the menu to its restart form, and continue would
// fail again and again without a word.
void UIManeger::ShowRewardVideoFailed() {
    if (!_isLossMenuShowed) return;
    showRewardVideoFailedNote(true);
    if (_isContinueOffered && _variableTime > 0) _canStartTimerOfContinueWithAds = true;
}

void UIManeger::startTimerForContinueWithAds() {
    _canStartTimerOfContinueWithAds = true;
    _variableTime = _totalTimeForTimer;
    // A value no countdown reaches, so the first step writes the text even when the last countdown
    // ended on the same digits.
    _shownTimerDigits = kNoDigits;
}

void UIManeger::timerOfContinueIsEnded() { withdrawContinueOffer(); }

void UIManeger::countdownStep() {
    _variableTime -= engine().time().deltaTime();
    // Whole seconds, halves away from zero; the text changes only when the digits do.
    long shown = std::lround(_variableTime);
    if (_timerTxt && shown != _shownTimerDigits) {
        _timerTxt->setText(digits(shown));
        _shownTimerDigits = shown;
    }
    if (_progressFill) _progressFill->setFillAmount(_variableTime / _totalTimeForTimer);
    if (_variableTime <= 0) {
        // Cleared here so that the end is announced once; update stops calling this method from
        // the next frame.
        _canStartTimerOfContinueWithAds = false;
        timerOfContinueIsEnded();
    }
}

void UIManeger::ContinueBtnClick() {
    playSound("Buttons click");
    engine().log().info("continue_BtnClick");
    // Stopped first: a show that fails at once starts the countdown again.
    _canStartTimerOfContinueWithAds = false;
    if (AdsManeger::instance && AdsManeger::instance->isRewardAdLoaded) {
        showRewardVideoFailedNote(false);
        AdsManeger::instance->ShowRewardAd();
    } else {
        ShowLossMenuAfterNotCompletWatchRewardVideo();
    }
}

void UIManeger::NothanksBtnClick() {
    playSound("Buttons click");
    engine().log().info("nothanks_BtnClick");
    declineContinue();
}

void UIManeger::declineContinue() {
    if (GameManeger::Instance) GameManeger::Instance->Restart();
    HideLossMenu();
    ShowStartMenu();
}

void UIManeger::RestartBtnClick() {
    if (underExitDialog()) return;
    playSound("Buttons click");
    engine().log().info("restart_BtnClick");
    restartFromMenu();
}

void UIManeger::WatchBtnClick() {
    if (underExitDialog() || !_isLossMenuShowed) return;
    playSound("Buttons click");
    engine().log().info("watch_BtnClick");
    if (_watchRequest) _watchRequest(WatchAsk::ThisRun);
}

void UIManeger::BestRunBtnClick() {
    if (underExitDialog() || !isStartMenuShowed) return;
    playSound("Buttons click");
    engine().log().info("bestRun_BtnClick");
    if (_watchRequest) _watchRequest(WatchAsk::BestRun);
}

void UIManeger::restartFromMenu() {
    if (GameManeger::Instance) GameManeger::Instance->Restart();
    if (_isLossMenuShowed) HideLossMenu();
    if (_isPauseMenuShowed) {
        HidePauseMenu();
        showHeader(false);
    }
    ShowStartMenu();
}

// ---- settings switches and links ----

void UIManeger::changeSoundBtnStatus(bool mute) {
    changeBtnStatus(_soundBtnImg, _soundBtnImgShodow, _soundBtnOnStatusSp, _soundBtnOffStatusSp,
                    mute);
}

void UIManeger::changeMusicBtnStatus(bool mute) {
    changeBtnStatus(_musicBtnImg, _musicBtnImgShodow, _musicBtnOnStatusSp, _musicBtnOffStatusSp,
                    mute);
}

void UIManeger::changeVibrationBtnStatus(bool mute) {
    changeBtnStatus(_vibrationBtnImg, _vibrationBtnImgShodow, _vibrationBtnOnStatusSp,
                    _vibrationBtnOffStatusSp, mute);
}

void UIManeger::SoundBtnClick() {
    // The click is requested before the switch changes, so it plays under the old setting.
    playSound("Buttons click");
    auto* audio = AudioAndVibrationManeger::instance;
    if (!audio) return;
    bool mute = !audio->GetSoundMute();
    audio->SetSoundMute(mute);
    changeSoundBtnStatus(mute);
}

void UIManeger::MusicBtnClick() {
    playSound("Buttons click");
    auto* audio = AudioAndVibrationManeger::instance;
    if (!audio) return;
    bool wasMuted = audio->GetMusicMute();
    // Changed before the play call below, so the track starts with the mute already lifted.
    audio->SetMusicMute(!wasMuted);
    // Only the start menu has music playing to start or stop.
    if (isStartMenuShowed) {
        if (wasMuted)
            audio->play("Menu background music");
        else
            audio->stop("Menu background music");
    }
    changeMusicBtnStatus(!wasMuted);
}

void UIManeger::VibrationBtnClick() {
    playSound("Buttons click");
    auto* audio = AudioAndVibrationManeger::instance;
    if (!audio) return;
    bool mute = !audio->GetVibrationMute();
    audio->SetVibrationMute(mute);
    changeVibrationBtnStatus(mute);
}

void UIManeger::RatingBtnClick() {
    if (underExitDialog()) return;
    playSound("Buttons click");
    engine().openUrl("https://" + _storeHost +
                     "/store/apps/details?id=" + engine().applicationIdentifier());
}

void UIManeger::InstagramBtnClick() {
    if (underExitDialog()) return;
    playSound("Buttons click");
    engine().openUrl(_instagramPageLink);
}
