#pragma once
// Keeps the ball in view: centred while it flies, a fixed distance below the centre at rest.

#include "platform/scene.h"

class Ball;

class CameraManeger : public platform::Component {
  public:
    float distanceOfStationWithCamera = 0;
    bool _canFollowBall = false;
    bool _isShootedBall = false;
    Ball* _ballCs = nullptr;
    float _smoothTime = 0;
    float _maxSpeedOfLerp = 0;
    platform::Vec3 _velocity;
    platform::Vec3 _nextPointToLerp{0, 0, -10};

    void fixedUpdate() override;
    void SetCanFollowBall(bool canFollow);
    void SetIsShootedBall(bool isShooted);
    void SetPositionRelativeToStationPosition(platform::Vec2 statonPos);
};
