#pragma once
// The controller of play: the run's life cycle, score and best score, and drag-to-shoot input.

#include <cstdint>

#include "game/aim/Throw.h"
#include "platform/scene.h"

class Ball;
class CameraManeger;
class Trajectory;
class CircleDragingEfect;
namespace platform {
class Camera;
}

class GameManeger : public platform::Component {
  public:
    static GameManeger* Instance;
    static constexpr const char* BEST_SCORE = "Best score";
    // The replay of the run that set the best (kept by the front ends); it goes with the best.
    static constexpr const char* BEST_RUN = "Best run";

    // Game flow.
    Ball* _ballCs = nullptr;
    platform::GameObject* _dragBtn = nullptr;
    int32_t _score = 0;
    int32_t _bestScore = 0;
    bool _canPlayBestRecordEfect = true;
    bool _isNewBestThisRun = false;  // the loss menu says so
    int32_t _numberLevel = 0;
    bool _started = false;  // the intro has put the rings out
    platform::Camera* _mainCamera = nullptr;
    CameraManeger* _cameraManeger = nullptr;

    // Drag and shoot.
    float _pushforce = 0;
    float _ratioMoveBallInTrajectory = 0;
    float _minDistance = 0;
    float _maxDistance = 0;
    Trajectory* _trajectory = nullptr;
    CircleDragingEfect* _circledragingEfectCs = nullptr;
    platform::Vec2 _startPoint;
    platform::Vec2 _startScreenPoint;  // the pointer on the screen at the press, pixels
    platform::Vec2 _endPoint;
    platform::Vec2 _dirction;
    float _distance = 0;
    platform::Vec2 _force;
    float _colorAlphaOfTrajectory = 0;
    platform::Vec3 _positionOfMoveBallAtTrajectory;
    bool isDraging = false;
    bool _isFirstThrowDone = false;  // this run: until then the start screen's hint comes back

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    const platform::EventTable* events() const override;  // OnDragStart, OnDragEnd

    void StartOnDeley();
    void Pause();
    void Resume();
    void Loss();
    void ContinueAfterLoss();
    void Restart();
    void ReturnedToStation();
    void SuccessfulThrow(int32_t score);

    void OnDragStart();
    void onDraging();
    void OnDragEnd();
    void setCanDraw(bool canDraw);
    // What a pull does with these values and the ball's mass.
    ThrowModel throwModel() const;
    // Ends the aim in progress without a launch (a menu or a restart took the screen); the held
    // ball glides back to its station's centre when asked. The finger's release does nothing.
    void endDragWithoutThrow(bool glideBack);

    void loadPrefs();
    // A screen point converted to world units with the camera as it is now.
    platform::Vec2 screenToWorld(platform::Vec2 screen) const;
};
