/*
 * Previews the ball's flight with a row of dots. The dots are created once, at start, under a
 * parent that has just been hidden; from then on Show and Hide switch that parent, and UpdateDots
 * moves the dots by asking pointAt for the position at successive multiples of the spacing.
 * pointAt takes the height from the free-fall formula and leaves the horizontal part to
 * foldAtWalls, which replays the bounces off the side walls.
 */
#include "game/aim/Trajectory.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

void Trajectory::start() {
    Hide();
    prepareDots();
}

void Trajectory::prepareDots() {
    size_t count = _dotsNumber > 0 ? static_cast<size_t>(_dotsNumber) : 0;
    _dotsList.assign(count, nullptr);
    _dotRenderers.assign(count, nullptr);
    if (count > 0 && !_dotTemplate) {
        engine().log().error("Trajectory on '" + gameObject().name +
                             "': no dot template; the flight preview has no dots");
        _dotsList.clear();
        _dotRenderers.clear();
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        platform::GameObject& dot = scene().instantiate(_dotTemplate, _dotsParent);
        _dotsList[k] = &dot;
        _dotRenderers[k] = dot.getComponent<platform::SpriteRenderer>();
        // Shrunk before it is applied, so the first dot is already below the starting scale: from
        // 1 with a delta of 0.05 the dots get 0.95, 0.90, 0.85.
        _scaleOfDot = _scaleOfDot - platform::Vec2{_deltaScaleForNextDots, _deltaScaleForNextDots};
        dot.setLocalScale({_scaleOfDot.x, _scaleOfDot.y, 0});
    }
}

void Trajectory::Show() {
    if (_dotsParent) _dotsParent->setActive(true);
}

void Trajectory::Hide() {
    if (_dotsParent) _dotsParent->setActive(false);
}

void Trajectory::UpdateDots(platform::Vec3 ballPos, platform::Vec2 ForceAplided,
                            float alpha_Of_color) {
    // Runs every frame of aiming: writes positions and colours only.
    _timeStamp = _dotsSpacing;
    for (size_t k = 0; k < _dotsList.size(); ++k) {
        _pos = pointAt(ballPos.xy(), ForceAplided, _timeStamp);
        _dotsList[k]->setPosition({_pos.x, _pos.y, 0});
        _dotsColor.a = alpha_Of_color;
        if (_dotRenderers[k]) _dotRenderers[k]->color = _dotsColor;
        _timeStamp += _dotsSpacing;
    }
}

platform::Vec2 Trajectory::pointAt(platform::Vec2 start, platform::Vec2 velocity, float t) const {
    // Up to a wall: x = start.x + t * velocity.x.
    const float x = foldAtWalls(start.x, velocity.x, t);
    // The magnitude drops gravity's direction: the formula below takes the pull as straight down.
    const float g = engine().physics().gravity().magnitude();
    return {x, start.y + t * velocity.y - 0.5f * g * t * t};
}

float Trajectory::foldAtWalls(float x, float vx, float t) const {
    // The ball's centre turns where its edge meets a wall; the walls are frictionless, so
    // only the horizontal motion changes, losing what the contact's restitution takes.
    const float r = _ballCollider ? _ballCollider->worldRadius() : 0.0f;
    const float w = std::max(0.0f, _screenToWorldSizeX - r);
    constexpr int kMaxBounces = 16;  // far more than a ball can make in the dots' span
    for (int bounce = 0; bounce < kMaxBounces && t > 0 && vx != 0; ++bounce) {
        const float wall = vx > 0 ? w : -w;
        const float end = x + vx * t;
        if (vx > 0 ? end <= w : end >= -w) return end;
        // A start beyond the wall would give a negative time; zero keeps the remaining time from
        // growing. With w = 2, x = 1, vx = 4, t = 1 and e = 0.5 the wall is met at 0.25, the speed
        // becomes -2 and the ball ends at 2 - 2 * 0.75 = 0.5.
        const float hit = std::max(0.0f, (wall - x) / vx);
        t -= hit;
        x = wall;
        float e = 1;
        if (_ballCollider && _wallCollider)
            e = platform::contactRestitution(*_ballCollider, *_wallCollider, std::fabs(vx));
        vx = -vx * e;
    }
    return x + vx * std::max(0.0f, t);
}
