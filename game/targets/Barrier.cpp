/*
 * Each frame a barrier first moves onto the line to its target, if it follows one, and then runs
 * at most one scale animation. Growing in goes before shrinking out, and the pulse waits for both.
 * Callers raise flags and update acts on them. Shrinking out ends with the object destroyed, so a
 * pointer to it must not be used afterwards.
 */
#include "game/targets/Barrier.h"

#include <cmath>

#include "platform/engine.h"

using platform::Vec2;

void Barrier::start() {
    gameObject().setLocalScale({0, 0, 0});
    // A speed of 0 would make every step 0, and neither show nor hide would finish.
    if (!(_speedOfShowAndHide > 0)) _speedOfShowAndHide = 10;
}

void Barrier::update() {
    if (_canMove && _target) SetPosition(_barrierHeight, _stationPos, _target->position().xy());

    const float dt = engine().time().deltaTime();
    platform::GameObject& o = gameObject();
    const Vec2 scale = o.localScale().xy();
    if (_canShowing) {
        const float step = _speedOfShowAndHide * dt;
        Vec2 s{scale.x + step, scale.y + step};
        o.setLocalScale({s, 0});
        // Growing both axes by one step moves this distance by about 1.41 steps, so the window is
        // not jumped over. With main_scale 1 and a step of 0.2, the scale snaps to 1 on reaching
        // 0.8.
        if (Vec2::distance(s, main_scale) <= 2 * step) {
            o.setLocalScale({main_scale, 0});
            _canShowing = false;
        }
    } else if (_canHiding) {
        const float step = _speedOfShowAndHide * dt;
        Vec2 s{scale.x - step, scale.y - step};
        o.setLocalScale({s, 0});
        if (s.magnitude() <= 2 * step) {
            o.setLocalScale({0, 0, 0});
            _canHiding = false;
            scene().destroy(o);
        }
    } else if (_canScale) {
        const float step = _scalingSpeed * dt;
        Vec2 s{scale.x + step, scale.y + step};
        o.setLocalScale({s, 0});
        if (Vec2::distance(s, _targetScale) <= std::fabs(2 * step)) {
            // Turn at either end; the scale itself is not snapped.
            if (_targetScale == main_scale) {
                _targetScale = _secondScale;
                if (_scalingSpeed > 0) _scalingSpeed = -_scalingSpeed;
            } else if (_targetScale == _secondScale) {
                _targetScale = main_scale;
                if (_scalingSpeed < 0) _scalingSpeed = -_scalingSpeed;
            }
        }
    }
}

void Barrier::SetPosition(float barrier_height, Vec2 station_pos, Vec2 target_pos) {
    // Station (0, 0), target (2, 8) and height 4 give the point (1, 4). Target and station must
    // differ in y, since that difference is the divisor.
    _pos.x = (target_pos.x - station_pos.x) * barrier_height / (target_pos.y - station_pos.y) +
             station_pos.x;
    _pos.y = station_pos.y + barrier_height;
    gameObject().setPosition({_pos, 0});
}

void Barrier::SetMove(float barrier_height, Vec2 station_pos, platform::GameObject* target) {
    _barrierHeight = barrier_height;
    _stationPos = station_pos;
    _target = target;
    _canMove = true;
}

void Barrier::SetScalingAnimationParameters() {
    // Needs the final main_scale; the pulse starts by shrinking, hence the negative speed.
    _secondScale = main_scale - Vec2{valueOfScaling, valueOfScaling};
    _targetScale = _secondScale;
    if (_scalingSpeed > 0) _scalingSpeed = -_scalingSpeed;
    _canScale = true;
}

void Barrier::StopMove() { _canMove = false; }
void Barrier::Show() { _canShowing = true; }
void Barrier::Hide() { _canHiding = true; }
