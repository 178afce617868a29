#include "game/ui/HelpHint.h"

#include <algorithm>
#include <cmath>

#include "game/aim/ThrowAim.h"
#include "game/aim/Trajectory.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/GameManeger.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/fmath.h"
#include "platform/physics.h"
#include "platform/sprite.h"

namespace {

// One round of the hint, seconds: the hand comes, pulls, holds while the dots show, lets go.
constexpr float kFadeIn = 0.3f, kPullEnd = 1.2f, kHoldEnd = 1.9f, kFadeEnd = 2.2f, kCycle = 2.6f;

float smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

}  // namespace

void HelpHint::AimAtTarget() {
    hasGesture = false;
    _time = 0;
    GameManeger* gm = GameManeger::Instance;
    LevelDesigner* ld = LevelDesigner::Instance;
    Target* target = ld && ld->target ? ld->target->getComponent<Target>() : nullptr;
    Rotator* rot =
        target && target->activeRotator ? target->activeRotator->getComponent<Rotator>() : nullptr;
    platform::GameObject* gate = rot ? rot->selectedGuard : nullptr;
    auto* edge = gate ? gate->getComponent<platform::EdgeCollider2D>() : nullptr;
    if (gm && ld && ld->station && edge && !edge->points.empty()) {
        ThrowAim a;
        a.station = ld->station->position().xy();
        a.target = ld->target->position().xy();
        // The target may still be growing in: its guards' size is the one it grows to.
        const platform::Vec2 p0 = edge->points.front();
        a.guardRadius = p0.magnitude() + edge->edgeRadius;
        a.gateHalfDegrees = std::fabs(platform::fmath::atan2(p0.y, p0.x)) * platform::kRadToDeg;
        a.gateDegrees = gate->rotation();
        if (Ball* ball = gm->_ballCs) a.ballRadius = ball->_ballColloderDiameter / 2;
        a.wallX = ld->screenToWorldSize.x;
        a.gravity = engine().physics().gravity();
        a.model = gm->throwModel();
        // The finger lets go on the screen, clear of its edges.
        if (platform::Camera* cam = engine().mainCamera()) {
            const platform::Vec2 c = cam->gameObject().position().xy();
            const platform::Vec2 half = ld->screenToWorldSize;
            const platform::Vec2 margin{0.35f, 0.6f};
            a.reachMin = c - half + margin;
            a.reachMax = c + half - margin;
        }
        if (auto s = AimThroughGate(a)) {
            hasGesture = true;
            from = a.station;
            to = from - s->pull;
            // The dots as the aim shows them at this pull.
            for (size_t k = 0; k < _dots.size() && gm->_trajectory; ++k) {
                const float t = _dotsSpacing * static_cast<float>(k + 1);
                const platform::Vec2 p = gm->_trajectory->pointAt(s->start, s->velocity, t);
                _dots[k]->gameObject().setPosition({p.x, p.y, 0});
            }
        }
    }
    pose(0);
}

void HelpHint::update() {
    if (!hasGesture) return;  // posed hidden when the gesture was lost
    _time += engine().time().unscaledDeltaTime();
    // Drops whole rounds at once, so a long frame keeps its place in the cycle: 6.0 s becomes 0.8
    // s.
    if (_time >= kCycle) _time -= kCycle * std::floor(_time / kCycle);
    pose(_time);
}

void HelpHint::pose(float t) {
    const float pull = smooth((t - kFadeIn) / (kPullEnd - kFadeIn));
    // At 2.05 s this gives 0.5; past kFadeEnd it goes negative and the clamp below keeps the hint
    // dark until the next round.
    float alpha = t < kFadeIn    ? t / kFadeIn
                  : t < kHoldEnd ? 1
                                 : 1 - (t - kHoldEnd) / (kFadeEnd - kHoldEnd);
    alpha = hasGesture ? std::clamp(alpha, 0.0f, 1.0f) : 0;
    const platform::Vec2 finger = from + (to - from) * pull;
    if (_hand) {
        const platform::Vec2 at = finger - _fingertip;
        _hand->setPosition({at.x, at.y, 0});
    }
    // One more than the marks, so they fall strictly between ball and finger: three marks sit at
    // 1/4, 1/2 and 3/4.
    const float m = static_cast<float>(_track.size() + 1);
    for (size_t k = 0; k < _track.size(); ++k) {
        const platform::Vec2 p = from + (finger - from) * (static_cast<float>(k + 1) / m);
        _track[k]->gameObject().setPosition({p.x, p.y, 0});
        _track[k]->color.a = alpha * _trackAlpha * std::min(1.0f, pull * 3);
    }
    if (_handRenderer) _handRenderer->color.a = alpha * _handAlpha;
    // The dots come in as the pull grows, as they do under a real finger; nearer ones first.
    const float n = static_cast<float>(_dots.size());
    for (size_t k = 0; k < _dots.size(); ++k) {
        // With 10 dots and pull 0.5 this is 6 - k, so dots 0 to 5 are full and the rest hidden.
        // The extra 2 lets the last dot fill before the pull ends.
        const float shown = std::clamp(pull * (n + 2) - static_cast<float>(k), 0.0f, 1.0f);
        if (_dots[k]) _dots[k]->color.a = alpha * _dotsAlpha * shown;
    }
}
