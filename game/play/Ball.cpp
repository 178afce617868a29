#include "game/play/Ball.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/aim/CollitionWithWall.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/play/CameraManeger.h"
#include "game/play/GameManeger.h"
#include "game/targets/Obstacle.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/sprite.h"

namespace {

void playSound(std::string_view name) {
    if (AudioAndVibrationManeger::instance) AudioAndVibrationManeger::instance->play(name);
}

void wentToStationOrTarget() {
    if (AudioAndVibrationManeger::instance)
        AudioAndVibrationManeger::instance->PlayWhenBallWentToStationOrTarget();
}

// Without a GameManeger the ball counts as not being aimed, so catches and launches still work.
bool aiming() { return GameManeger::Instance && GameManeger::Instance->isDraging; }

float circleRadius(const platform::GameObject& o) {
    auto* c = o.getComponent<platform::CircleCollider2D>();
    return c ? c->worldRadius() : 0.0f;
}

// How far from its centre a ring stops or catches a ball, at the size it grows to: its
// guards' outer edge, or its catch area when that is wider.
float ringReach(const platform::GameObject& o, const Target& ring) {
    float reach = 0;
    if (auto* c = o.getComponent<platform::CircleCollider2D>()) reach = c->radius;
    for (const platform::GameObject* rot : {ring._rotator90, ring._rotator120, ring._rotator180}) {
        if (!rot) continue;
        // A point's distance from the guard's origin does not change as the guard turns, so the
        // current angle has no effect on the reach.
        for (const platform::GameObject* g : rot->children())
            if (auto* e = g->getComponent<platform::EdgeCollider2D>())
                for (const platform::Vec2& p : e->points)
                    reach = std::max(reach, p.magnitude() + e->edgeRadius);
    }
    // Uses the ring's stored full scale and the wider axis: a local reach of 0.8 at scale (1.5, 1)
    // gives 1.2.
    const platform::Vec3 full = ring._localScale;
    return reach * std::max(std::fabs(full.x), std::fabs(full.y));
}

void setPress(platform::GameObject& gate, bool pressed) {
    if (auto* a = gate.getComponent<platform::Animator>()) a->setBool("press", pressed);
}

constexpr std::array<const char*, 11> kGoalSounds = {
    "Goal sound 0", "Goal sound 1", "Goal sound 2", "Goal sound 3", "Goal sound 4", "Goal sound 5",
    "Goal sound 6", "Goal sound 7", "Goal sound 8", "Goal sound 9", "Goal sound 10"};

// Caps the streak and is also the last index of kGoalSounds, so the two have to change together.
constexpr int32_t kMaxExcellent = 10;

}  // namespace

void Ball::awake() {
    _rb = gameObject().getComponent<platform::RigidBody2D>();
    _col = gameObject().getComponent<platform::CircleCollider2D>();
    _spriteRenderer = gameObject().getComponent<platform::SpriteRenderer>();
    _animator = gameObject().getComponent<platform::Animator>();
    _restScale = gameObject().localScale();
    // The camera may wake after the ball; then find its follower directly.
    if (platform::Camera* cam = engine().mainCamera())
        _cameraManeger = cam->gameObject().getComponent<CameraManeger>();
    if (!_cameraManeger) _cameraManeger = scene().findComponent<CameraManeger>();

    _canCheckForLossing = false;
    float r = _col ? _col->worldRadius() : 0.0f;
    _ballColloderDiameter = r + r;
    if (ballTrailer) ballTrailer->stop();
}

void Ball::update() {
    // Runs before the loss test, because a catch disarms that test and so keeps the same frame
    // from reporting a loss.
    catchIfFallingBack();
    // The margin lets the ball clear the ring first: with the station at y 3, ring radius 1 and
    // ball diameter 0.5, the loss comes below 1.5.
    if (_canCheckForLossing && gameObject().position().y < _stationYPositaion -
                                                               _stationColliderRadius -
                                                               _ballColloderDiameter)
        reportLoss();

    if (canMoveToTarget) {
        float dt = engine().time().deltaTime();
        platform::Vec2 p = humanPos();
        // A fixed share of the remaining distance per frame: dt 0.02 at speed 10 gives 0.2, and
        // the ball snaps to the centre once within 0.4. The clamp stops a long frame from
        // overshooting the ring.
        float k = std::clamp(dt * _speedOfMoveToTarget, 0.0f, 1.0f);
        platform::Vec2 next = p + (_target_position - p) * k;
        gameObject().setPosition({next.x, next.y, 0});
        if (platform::Vec2::distance(next, _target_position) < 2 * dt * _speedOfMoveToTarget) {
            canMoveToTarget = false;
            gameObject().setPosition({_target_position.x, _target_position.y, 0});
        }
    }
}

platform::Vec2 Ball::humanPos() const { return gameObject().position().xy(); }

void Ball::SetActiveRb(bool active) {
    if (!_rb) return;
    _rb->setKinematic(!active);
    // Parking drops the speed of the finished flight, so it cannot carry over into the next
    // launch.
    if (!active) _rb->setVelocity({0, 0});
}

// A weak throw may never leave the ring it was thrown from, so it never enters it again from
// above: once it turns back down inside that ring it has fallen back and is caught.
void Ball::catchIfFallingBack() {
    platform::GameObject* ring = _ringAreaInside;
    if (!ring || !ring->compareTag(LevelDesigner::SHOOTER_TAG) || !_rb || _rb->isKinematic() ||
        aiming())
        return;
    // The ball must be seen rising first; otherwise one that has not yet started upward would be
    // caught right after its launch.
    if (_rb->velocity().y > 0) {
        _roseSinceLaunch = true;
    } else if (_roseSinceLaunch) {
        _roseSinceLaunch = false;
        // Tagged as a station again before landing, so later contacts with this ring count as a
        // normal return.
        ring->setTag(LevelDesigner::STATION_TAG);
        landInStation(*ring);
    }
}

void Ball::reportLoss() {
    // Both flags change before GameManeger is told, so neither update nor the trigger below the
    // field reports the same fall again.
    _canCheckForLossing = false;
    _lossReported = true;
    if (GameManeger::Instance) GameManeger::Instance->Loss();
    engine().log().info("You Loss!!!");
}

// Starts a throw: the bounce count and the per-flight flags restart, but the streak stays. The
// body is not switched out of its kinematic state here; that is left to SetActiveRb.
void Ball::Add_force(platform::Vec2 force) {
    _roseSinceLaunch = false;
    _lossReported = false;
    if (_rb) _rb->addImpulse(force);
    if (_cameraManeger) _cameraManeger->_isShootedBall = true;
    _jumpShootHistory = 0;
}

void Ball::SetCanCheckForLossing(bool canCheck) { _canCheckForLossing = canCheck; }

void Ball::SetColor(platform::Color c) {
    if (_spriteRenderer) _spriteRenderer->color = c;
    if (ballTrailer) ballTrailer->setStartColor(c);
}

// Only stores the colour; it shows when changeColor runs, which the event table also offers by
// name.
void Ball::SetNextColor(platform::Color c) { _nextColor = c; }

void Ball::changeColor() { SetColor(_nextColor); }

void Ball::ResetOptions(platform::Vec2 stationPos) {
    // The throw before is over: a glide toward its ring would carry the dropped ball into
    // whatever ring stands there now, and the catch's pulse would change its colour later.
    canMoveToTarget = false;
    // Home is the new station: a short pull while the ball still falls glides it there, not
    // into the ring of the throw before.
    _target_position = stationPos;
    _jumpShootHistory = 0;
    _roseSinceLaunch = false;
    if (_animator) _animator->rewind();
    gameObject().setLocalScale(_restScale);
    if (ballTrailer) ballTrailer->clear();  // no streak left where the ball was
    SetActiveRb(false);
    _canCheckForLossing = false;
    _lossReported = false;
    _stationYPositaion = stationPos.y;
    gameObject().setPosition({stationPos.x, stationPos.y + dropHeight(stationPos), 0});
    SetActiveRb(true);
    _excellentNumberShootHistory = 1;
}

float Ball::dropHeight(platform::Vec2 stationPos) const {
    constexpr float kDrop = 2, kClearance = 0.05f, kLowest = 0.5f;
    const float r = _ballColloderDiameter / 2;
    float h = kDrop;
    forEachObstacle(scene(), [&](const platform::GameObject& o, const ObstacleKind& kind) {
        const ObstacleShape shape = kind.shape(o);
        if (shape.full == platform::Vec2{0, 0}) return;  // nothing drawn
        const platform::Vec2 half = shape.full / 2;
        const platform::Vec2 c = shape.centre;
        if (std::fabs(c.x - stationPos.x) >= half.x + r) return;  // not over the station
        const float underside = c.y - half.y - stationPos.y;
        if (c.y + half.y <= stationPos.y) return;  // below the station
        h = std::min(h, std::max(kLowest, underside - r - kClearance));
    });
    // Nor into a ring above: a drop that reaches the next target's catch area would score a
    // throw nobody made (a continue after a loss, with the target close above the station).
    const LevelDesigner* ld = LevelDesigner::Instance;
    if (!ld) return h;
    for (const platform::GameObject* o : {ld->target, ld->_nextTarget}) {
        if (!o || o->isDestroyed() || !o->activeInHierarchy()) continue;
        const Target* ring = o->getComponent<Target>();
        if (!ring) continue;
        const platform::Vec3 c = o->position();
        if (c.y <= stationPos.y + 1e-3f) continue;  // the station itself, or a ring below it
        const float reach = ringReach(*o, *ring);
        // A gliding ring sweeps its whole path while the ball falls.
        float halfSpan = reach;
        if (ring->_canMove)
            halfSpan += std::fabs(ring->_scendPoint.x - ring->_firstPoint.x) / 2 +
                        std::fabs(c.x - (ring->_firstPoint.x + ring->_scendPoint.x) / 2);
        if (std::fabs(c.x - stationPos.x) >= halfSpan + r) continue;
        h = std::min(h, std::max(kLowest, c.y - reach - stationPos.y - r - kClearance));
    }
    return h;
}

void Ball::PlayGoalSound(int32_t excellentHistoryNumber) {
    // A streak outside the sound table is silently ignored instead of indexing past its end.
    if (excellentHistoryNumber < 0 || excellentHistoryNumber > kMaxExcellent) return;
    playSound(kGoalSounds[static_cast<size_t>(excellentHistoryNumber)]);
}

platform::Color Ball::color() const {
    return _spriteRenderer ? _spriteRenderer->color : platform::Color{};
}

void Ball::onCollisionEnter(const platform::Collision& collision) {
    if (!collision.other) return;
    platform::GameObject& o = *collision.other;
    platform::Vec2 c = collision.point;

    if (o.compareTag(LevelDesigner::WALL_L_TAG) || o.compareTag(LevelDesigner::WALL_R_TAG)) {
        playSound("Collosion with wall");
        if (_vFXOfBallCollisionWithWallTemplate) {
            platform::GameObject& marker = scene().instantiate(_vFXOfBallCollisionWithWallTemplate);
            if (auto* m = marker.getComponent<CollitionWithWall>()) m->position = c;
        }
        ++_jumpShootHistory;
    } else if (const ObstacleKind* kind = obstacleKindOf(o)) {
        playSound(kind->bounceSound);
        ++_jumpShootHistory;
    } else if (o.compareTag(LevelDesigner::GUARD_TAG)) {
        playSound("Collosion with fail guard");
        if (VFXManeger::Instance) {
            auto* guardSprite = o.getComponent<platform::SpriteRenderer>();
            VFXManeger::Instance->PlayBallToGuardVFX(
                c, color(), guardSprite ? guardSprite->color : platform::Color{});
        }
        // A ball already gliding into the target keeps its streak.
        if (!canMoveToTarget) {
            _excellentNumberShootHistory = 0;
            _jumpShootHistory = 0;
        }
        if (AudioAndVibrationManeger::instance)
            AudioAndVibrationManeger::instance->PlayCollidedBallWithFailGuardVibration();
    }
}

void Ball::onTriggerEnter(platform::GameObject& o) {
    if (o.compareTag(LevelDesigner::SELECTED_GUARD_TAG)) {
        setPress(o, true);
    } else if (o.compareTag(LevelDesigner::STATION_TAG)) {
        _ringAreaInside = &o;
        landInStation(o);
    } else if (o.compareTag(LevelDesigner::SHOOTER_TAG)) {
        _ringAreaInside = &o;  // back in the ring it was pulled out of
    } else if (o.compareTag(LevelDesigner::TARGET_TAG)) {
        _ringAreaInside = &o;
        if (_cameraManeger) _cameraManeger->_isShootedBall = false;
        _canCheckForLossing = false;
        _stationYPositaion = o.position().y;
        _stationColliderRadius = circleRadius(o);
        _target_position = o.position().xy();
        // Physics has to let go before update starts the glide, or both would move the ball.
        SetActiveRb(false);
        canMoveToTarget = true;
        Target* target = o.getComponent<Target>();
        if (target) target->HideGuards();

        // Both counts are read before the streak grows, so score, sound and effect describe the
        // same throw: streak 3 with one bounce gives 4 * 2 = 8.
        const int32_t e = _excellentNumberShootHistory;
        const int32_t j = _jumpShootHistory;
        _newScoreReceive = (e + 1) * (j + 1);
        PlayGoalSound(e);
        if (ScoreReceiveVFXManeger::Instance)
            ScoreReceiveVFXManeger::Instance->ShowNewScoreReceiveVFX(o, color(), _newScoreReceive,
                                                                     e, j);
        // Stops at 10, which keeps the streak's factor at 11 or less and the sound index in range.
        if (_excellentNumberShootHistory < kMaxExcellent) ++_excellentNumberShootHistory;

        // The open gate closes behind the ball: it is a solid guard from now on.
        if (target && target->activeRotator)
            if (auto* rotator = target->activeRotator->getComponent<Rotator>())
                if (platform::GameObject* gate = rotator->selectedGuard) {
                    if (auto* edge = gate->getComponent<platform::Collider2D>())
                        edge->setTrigger(false);
                    gate->setTag(LevelDesigner::GUARD_TAG);
                }
        // Retagged before GameManeger hears of the throw, so it already finds a station here, and
        // entering this ring again lands without scoring.
        o.setTag(LevelDesigner::STATION_TAG);
        if (GameManeger::Instance) GameManeger::Instance->SuccessfulThrow(_newScoreReceive);
        if (_animator) _animator->setTrigger("Ball Go To Target");
        wentToStationOrTarget();
    } else if (o.compareTag(LevelDesigner::PAUSEDER_BALL_TAG)) {
        SetActiveRb(false);
        // Below the field the throw is over, even when the loss test was never switched on
        // (a ball that left its ring while being aimed and never came back through it).
        if (!_lossReported) reportLoss();
    }
}

// Shared by the station trigger and catchIfFallingBack. It parks the ball and reports a return,
// leaving streak and score untouched.
void Ball::landInStation(platform::GameObject& o) {
    if (_cameraManeger) _cameraManeger->_isShootedBall = false;
    _canCheckForLossing = false;
    // Only a ball coming down onto the ring makes it the reference for the loss test.
    if (!aiming() && gameObject().position().y > o.position().y) {
        _stationYPositaion = o.position().y;
        _stationColliderRadius = circleRadius(o);
    }
    SetActiveRb(false);
    _target_position = o.position().xy();
    if (GameManeger::Instance) GameManeger::Instance->ReturnedToStation();
    platform::Vec3 offset = gameObject().position() - o.position();
    // The limit is on the squared distance, so a ball within 0.00001 of the centre needs no glide.
    // During aiming no glide starts, as it would pull against the drag.
    if (offset.sqrMagnitude() >= 1e-10f && !aiming()) canMoveToTarget = true;
    wentToStationOrTarget();
}

void Ball::onTriggerExit(platform::GameObject& o) {
    if (o.compareTag(LevelDesigner::SELECTED_GUARD_TAG)) setPress(o, false);
    // Compared by address, so leaving one ring does not clear another that the ball has already
    // entered.
    if (&o == _ringAreaInside) _ringAreaInside = nullptr;
    if (o.compareTag(LevelDesigner::STATION_TAG) || o.compareTag(LevelDesigner::SHOOTER_TAG)) {
        if (aiming()) {
            // Pulled out of its ring while aiming: the ring must not catch it again.
            o.setTag(LevelDesigner::SHOOTER_TAG);
        } else {
            // A launched ball leaving its shooter ring turns it back into a station, so falling
            // into it again is a landing, and only from here can a fall count as lost.
            o.setTag(LevelDesigner::STATION_TAG);
            _canCheckForLossing = true;
        }
    }
}

const platform::EventTable* Ball::events() const {
    // Built on the first call and shared by all balls; it holds member pointers, not a particular
    // ball.
    static const platform::EventTable table =
        platform::makeEvents<Ball>({{"changeColor", &Ball::changeColor}});
    return &table;
}
