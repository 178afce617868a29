#include "game/play/CameraManeger.h"

#include "game/play/Ball.h"
#include "platform/engine.h"

void CameraManeger::fixedUpdate() {
    if (!_canFollowBall || !_ballCs) return;
    // Only y moves: x stays 0 and z stays -10 as set at creation.
    _nextPointToLerp.y = _ballCs->humanPos().y;
    if (!_isShootedBall) _nextPointToLerp.y += distanceOfStationWithCamera;
    float dt = engine().time().deltaTime();
    // The speed limit is scaled by the step once more, as the original tuning expects.
    platform::Vec3 next = platform::smoothDamp(gameObject().position(), _nextPointToLerp, _velocity,
                                               _smoothTime, _maxSpeedOfLerp * dt, dt);
    gameObject().setPosition(next);
}

void CameraManeger::SetCanFollowBall(bool canFollow) { _canFollowBall = canFollow; }

void CameraManeger::SetIsShootedBall(bool isShooted) { _isShootedBall = isShooted; }

void CameraManeger::SetPositionRelativeToStationPosition(platform::Vec2 statonPos) {
    gameObject().setPosition({0, statonPos.y + distanceOfStationWithCamera, -10});
}
