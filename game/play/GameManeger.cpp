#include "game/play/GameManeger.h"

#include <string>

#include "game/ads/AdsManeger.h"
#include "game/aim/CircleDragingEfect.h"
#include "game/aim/Trajectory.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/daily/DailyRun.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/CameraManeger.h"
#include "game/play/StoredNumber.h"
#include "game/ui/UIManeger.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/physics.h"

GameManeger* GameManeger::Instance = nullptr;

namespace {

void playSound(std::string_view name) {
    if (AudioAndVibrationManeger::instance) AudioAndVibrationManeger::instance->play(name);
}

void stopSound(std::string_view name) {
    if (AudioAndVibrationManeger::instance) AudioAndVibrationManeger::instance->stop(name);
}

platform::GameObject* currentStation() {
    return LevelDesigner::Instance ? LevelDesigner::Instance->station : nullptr;
}

constexpr platform::Vec3 kCameraHome{0, 0, -10};

}  // namespace

void GameManeger::awake() {
    if (!Instance) Instance = this;
    loadPrefs();
}

void GameManeger::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void GameManeger::loadPrefs() {
    auto& settings = engine().settings();
    // Another game on the same settings (a second window or tab) never lowers the best.
    settings.setMerge(BEST_SCORE, {platform::SettingsMerge::Kind::Highest, {}});
    // A new best without its run drops the old best's run: the two never part.
    settings.setMerge(BEST_RUN, {platform::SettingsMerge::Kind::Newer, {}, INT32_MAX, BEST_SCORE});
    if (settings.hasKey(BEST_SCORE))
        _bestScore = readStoredNumber(settings, engine().log(), BEST_SCORE, 0, INT32_MAX);
    else
        _canPlayBestRecordEfect = false;  // a first run on this device has no record to beat
}

void GameManeger::start() {
    _mainCamera = engine().mainCamera();
    _cameraManeger =
        _mainCamera ? _mainCamera->gameObject().getComponent<CameraManeger>() : nullptr;
    if (_mainCamera) _mainCamera->gameObject().setPosition(kCameraHome);
    if (_ballCs) {
        float x = LevelDesigner::Instance ? LevelDesigner::Instance->firstPositionOfStation.x : 0;
        _ballCs->gameObject().setPosition({x, 12, 0});
        _ballCs->SetActiveRb(false);
        if (_ballCs->ballTrailer) _ballCs->ballTrailer->play();
    }
    if (UIManeger::instance) UIManeger::instance->ShowFirstStartMenu();
    _score = 0;
    if (UIManeger::instance) UIManeger::instance->SetScoreText(0);
}

void GameManeger::update() {
    // A menu over the field takes the screen: the aim in progress is given up.
    if (isDraging && UIManeger::instance &&
        (UIManeger::instance->_isPauseMenuShowed || UIManeger::instance->_isLossMenuShowed ||
         UIManeger::instance->_isExitDialogShowed))
        endDragWithoutThrow(true);
    if (isDraging) onDraging();
}

const platform::EventTable* GameManeger::events() const {
    static const platform::EventTable table = platform::makeEvents<GameManeger>(
        {{"OnDragStart", &GameManeger::OnDragStart}, {"OnDragEnd", &GameManeger::OnDragEnd}});
    return &table;
}

// ---- game flow ----

void GameManeger::StartOnDeley() {
    _started = true;
    if (LevelDesigner::Instance) LevelDesigner::Instance->ShowTargetAndStation();
    if (_ballCs) _ballCs->SetActiveRb(true);
    playSound("Menu background music");
}

void GameManeger::Pause() {
    endDragWithoutThrow(true);
    engine().time().setTimeScale(0);
    if (UIManeger::instance) UIManeger::instance->ShowPauseMenu();
}

void GameManeger::Resume() { engine().time().setTimeScale(1); }

void GameManeger::Loss() {
    if (_cameraManeger) _cameraManeger->_canFollowBall = false;
    playSound("Loss");
    const int32_t best =
        DailyRun::instance ? DailyRun::instance->bestToShow(_bestScore) : _bestScore;
    if (_numberLevel != 0) {
        AdsManeger* ads = AdsManeger::instance;
        if (ads && ads->isRewardAdLoaded && ads->numberOfCanShowRewardAdAfterEveryLoss >= 1) {
            --ads->numberOfCanShowRewardAdAfterEveryLoss;
            if (UIManeger::instance) UIManeger::instance->ShowLossMenuWithContinue(_score, best);
        } else if (UIManeger::instance) {
            UIManeger::instance->ShowLossMenu(_score, best);
        }
    } else {
        // Nothing scored yet: the fall is forgiven and the ball drops back onto the start ring.
        if (platform::GameObject* station = currentStation()) {
            // The throw is over: the ring catches the ball again.
            station->setTag(LevelDesigner::STATION_TAG);
            if (_ballCs) _ballCs->ResetOptions(station->position().xy());
        }
        if (_cameraManeger) _cameraManeger->_canFollowBall = true;
    }
}

void GameManeger::ContinueAfterLoss() {
    platform::GameObject* station = currentStation();
    if (!station) return;
    platform::Vec2 p = station->position().xy();
    // The lost throw is over: the ring catches the ball again.
    station->setTag(LevelDesigner::STATION_TAG);
    if (_ballCs) _ballCs->ResetOptions(p);
    if (_cameraManeger) _cameraManeger->SetPositionRelativeToStationPosition(p);
}

void GameManeger::Restart() {
    if (engine().time().timeScale() == 0) engine().time().setTimeScale(1);
    endDragWithoutThrow(false);  // the ball is dropped onto the first station below
    if (DailyRun::instance) DailyRun::instance->end();  // before the first level is drawn again
    AdsManeger* ads = AdsManeger::instance;
    if (ads && ads->isInterstitialAdsLoaded) ads->ShowInterstitalAd();
    _score = 0;
    _numberLevel = 0;
    _canPlayBestRecordEfect = true;
    _isFirstThrowDone = false;
    _isNewBestThisRun = false;
    if (UIManeger::instance) UIManeger::instance->SetScoreText(0);
    if (LevelDesigner::Instance) {
        LevelDesigner::Instance->ResetToStartLevel();
        LevelDesigner::Instance->ShowTargetAndStation();
    }
    playSound("Menu background music");
    if (_cameraManeger) {
        _cameraManeger->_canFollowBall = false;
        // At rest, as in a fresh run: the glide of a flight before must not carry on later.
        _cameraManeger->_isShootedBall = false;
        _cameraManeger->_velocity = {};
        _cameraManeger->_nextPointToLerp = kCameraHome;
    }
    if (_mainCamera) _mainCamera->gameObject().setPosition(kCameraHome);
    // What the last throw set going goes with it: its score popup (and the sounds it would
    // play) and the sparks of its guard hits.
    if (ScoreReceiveVFXManeger::Instance) ScoreReceiveVFXManeger::Instance->ClearAll();
    if (VFXManeger::Instance && VFXManeger::Instance->_ballToGuardVFX) {
        VFXManeger::Instance->_ballToGuardVFX->stop();
        VFXManeger::Instance->_ballToGuardVFX->clear();
    }

    if (engine().reachability() == platform::Reachability::NotReachable || !ads) return;
    if (ads->enableRewardAd) {
        ads->ResetNumberOfCanShowRewardVideoAfterEveryLoss();
        if (!ads->isRewardAdLoaded) ads->RequestRewardAd();
    }
    if (ads->enableInterstitial && !ads->isInterstitialAdsLoaded) ads->RequestInterstitialAd();
    if (ads->enableNativeAd && !ads->isNativeLoaded) ads->RequestNativeAd();
}

void GameManeger::ReturnedToStation() {
    engine().log().info("returned to station");
    // The landing sound belongs to the drop onto the start ring, not to returns during play.
    if (UIManeger::instance && UIManeger::instance->isStartMenuShowed)
        playSound("Ball Return to station");
    setCanDraw(true);
}

void GameManeger::SuccessfulThrow(int32_t score) {
    engine().log().info("new point is :" + std::to_string(score));
    _score += score;
    if (_score > _bestScore) {
        _isNewBestThisRun = true;
        if (_canPlayBestRecordEfect) {
            _canPlayBestRecordEfect = false;
            if (UIManeger::instance) UIManeger::instance->PlayNewRecordVFX();
        }
        _bestScore = _score;
        engine().settings().setInt(BEST_SCORE, _score);
        engine().settings().save();
    }
    if (DailyRun::instance) DailyRun::instance->scored(_score);
    ++_numberLevel;
    if (UIManeger::instance) UIManeger::instance->SetScoreText(_score);
    engine().log().info("score is : " + std::to_string(_score));
    // The run's total score picks the level pattern, not the number of throws.
    if (LevelDesigner::Instance) LevelDesigner::Instance->GoToNextLevel(_score);
    setCanDraw(true);
}

// ---- drag and shoot ----

platform::Vec2 GameManeger::screenToWorld(platform::Vec2 screen) const {
    const platform::Camera* cam = _mainCamera ? _mainCamera : engine().mainCamera();
    return cam ? cam->screenToWorldPoint(screen).xy() : screen;
}

void GameManeger::OnDragStart() {
    // The start screen stays until a throw: a stray tap must not take its buttons away.
    // The hint may be back after a tap: the player's own pull replaces it.
    if (UIManeger::instance) UIManeger::instance->HideHelpEfect();
    if (_ballCs) _ballCs->SetActiveRb(false);
    _startScreenPoint = engine().input().pointerPosition();
    _startPoint = screenToWorld(_startScreenPoint);
    // A new drag starts with no pull: a release before the first frame of dragging (a tap)
    // must not launch with the last drag's strength.
    _endPoint = _startPoint;
    _dirction = {};
    _distance = 0;
    _force = {};
    _colorAlphaOfTrajectory = 0;
    _positionOfMoveBallAtTrajectory.x = _positionOfMoveBallAtTrajectory.y = 0;
    if (_trajectory) _trajectory->Show();
    if (_circledragingEfectCs)
        if (platform::GameObject* station = currentStation())
            _circledragingEfectCs->ShowDragingEfect(station->position().xy());
    isDraging = true;
}

ThrowModel GameManeger::throwModel() const {
    ThrowModel m{_pushforce, _ratioMoveBallInTrajectory, _minDistance, _maxDistance};
    if (_ballCs && _ballCs->_rb) m.mass = _ballCs->_rb->mass;
    return m;
}

void GameManeger::onDraging() {
    // The pull is the finger's movement on the glass since the press, in world units: the
    // camera may still be gliding, and a still finger must not pull.
    _endPoint = _startPoint + (screenToWorld(engine().input().pointerPosition()) -
                               screenToWorld(_startScreenPoint));
    const ThrowModel model = throwModel();
    const ThrowLaunch launch = model.launch(_startPoint - _endPoint);
    _dirction = launch.direction;
    _distance = launch.distance;
    _force = launch.impulse;
    _positionOfMoveBallAtTrajectory.x = launch.pullBack.x;
    _positionOfMoveBallAtTrajectory.y = launch.pullBack.y;
    if (_ballCs)
        if (platform::GameObject* station = currentStation())
            _ballCs->gameObject().setPosition(station->position() -
                                              _positionOfMoveBallAtTrajectory);
    _colorAlphaOfTrajectory = model.opacity(_distance);
    if (_trajectory && _ballCs)
        _trajectory->UpdateDots(platform::Vec3(_ballCs->humanPos(), 0), _force,
                                _colorAlphaOfTrajectory);
    if (_circledragingEfectCs) _circledragingEfectCs->UpdateDragingEfect(_colorAlphaOfTrajectory);
}

void GameManeger::OnDragEnd() {
    // The release of a press whose aim a menu or a restart already ended.
    if (!isDraging) return;
    isDraging = false;
    if (_trajectory) _trajectory->Hide();
    if (_circledragingEfectCs) _circledragingEfectCs->HideDragingEfect();
    if (throwModel().launches(_distance)) {
        // The run's first throw closes the start screen.
        if (UIManeger::instance && UIManeger::instance->isStartMenuShowed) {
            UIManeger::instance->HideStartMenu();
            stopSound("Menu background music");
        }
        if (platform::GameObject* station = currentStation())
            station->setTag(LevelDesigner::SHOOTER_TAG);
        if (_ballCs) {
            _ballCs->SetActiveRb(true);
            _ballCs->Add_force(_force);
        }
        setCanDraw(false);
        playSound("Throwing");
        _isFirstThrowDone = true;
    } else {
        // Too short a pull: the ball, still held, glides back to the ring's centre, and a
        // player who has not thrown yet sees the hint again.
        if (_ballCs) _ballCs->canMoveToTarget = true;
        if (!_isFirstThrowDone && UIManeger::instance) UIManeger::instance->ShowHelpEfect();
    }
    // The start screen stands still until the first throw.
    if (_cameraManeger && !(UIManeger::instance && UIManeger::instance->isStartMenuShowed))
        _cameraManeger->_canFollowBall = true;
}

void GameManeger::endDragWithoutThrow(bool glideBack) {
    if (!isDraging) return;
    isDraging = false;
    if (_trajectory) _trajectory->Hide();
    if (_circledragingEfectCs) _circledragingEfectCs->HideDragingEfect();
    _distance = 0;
    _force = {};
    _colorAlphaOfTrajectory = 0;
    if (glideBack && _ballCs) _ballCs->canMoveToTarget = true;
}

void GameManeger::setCanDraw(bool canDraw) {
    if (_dragBtn) _dragBtn->setActive(canDraw);
}
