/*
 * Places a ring above a station, makes it glide between two points, grows or shrinks it, and
 * manages its guards and obstacles. The set-up steps feed one another: SetGuards stores the guard
 * size, SetObstacles fills the list whose height must stay free, SetMoveTarget turns both into a
 * glide span, and SetPosition reads all three to find the final place. Called in another order,
 * they would work with sizes from an earlier level. After that update moves the ring each frame,
 * until endObstaclesAndGlide stops the glide and empties the obstacle list.
 */
#include "game/targets/Target.h"

#include <cmath>
#include <stdexcept>

#include "game/level/LevelDesigner.h"
#include "game/play/CameraManeger.h"
#include "game/targets/DottedLine.h"
#include "game/targets/GrowShrink.h"
#include "game/targets/Obstacle.h"
#include "game/targets/Rotator.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

namespace {

// Half the view's width and height, which is why the formulas below use 2 * w.x for the full
// width. Without a LevelDesigner it is zero.
Vec2 screenToWorldSize() {
    return LevelDesigner::Instance ? LevelDesigner::Instance->screenToWorldSize : Vec2{};
}

// Height of the camera's centre above a station it rests on.
float cameraDistance(platform::Engine& engine) {
    platform::Camera* cam = engine.mainCamera();
    CameraManeger* cm = cam ? cam->gameObject().getComponent<CameraManeger>() : nullptr;
    return cm ? cm->distanceOfStationWithCamera : 0.0f;
}

// The level set-up's generator (a daily run's own), or the shared one outside a level scene.
platform::Random& levelRandom(platform::Engine& engine) {
    return LevelDesigner::Instance ? LevelDesigner::Instance->levelRandom() : engine.random();
}

// An object without a sprite counts as 0 high, so distances are then measured from its centre.
float drawnHeight(const GameObject& o) {
    auto* sr = o.getComponent<platform::SpriteRenderer>();
    return sr ? sr->bounds().size.y : 0.0f;
}

}  // namespace

void Target::remap(const platform::CloneMap& map) {
    activeRotator = map(activeRotator);
    _rotator90 = map(_rotator90);
    _rotator120 = map(_rotator120);
    _rotator180 = map(_rotator180);
}

// ---------------- per frame ----------------

void Target::update() {
    const float dt = engine().time().deltaTime();
    GameObject& o = gameObject();
    growOrShrink(o, _canShow, _canHide, _showAndHideAnimationSpeed, _localScale, dt);

    // Smoothing slows down near its goal, so the turn comes within 0.1 of the end and does not
    // wait for an exact hit. The equality tests work because _targetPoint is a copy of one of the
    // two ends.
    if (_canMove) {
        Vec2 p = o.position().xy();
        p = platform::smoothDamp(p, _targetPoint, _velocity, _smoothTimeForMove, -1.0f, dt);
        o.setPosition({p, 0});
        if (Vec2::distance(_targetPoint, p) < 0.1f) {
            if (_targetPoint == _firstPoint)
                _targetPoint = _scendPoint;
            else if (_targetPoint == _scendPoint)
                _targetPoint = _firstPoint;
        }
    }
}

// ---------------- placement ----------------

void Target::SetPosition(GameObject& station, float minDistance, float maxDistance) {
    platform::Random& random = levelRandom(engine());
    const Vec2 w = screenToWorldSize();
    const float d = cameraDistance(engine());
    const float hs = drawnHeight(station);
    const Vec2 g = _guardSize;
    const Vec2 m = _spaceOfMove;
    const float room = obstacleRoom();

    // Horizontal room for the centre. With w.x = 3 and g.x = 2 it is 3, so x falls within 1.5 of
    // the middle and the guards' edge stays half a unit inside the view's half-width of 3.
    float rx = 2 * w.x - g.x - 1;
    // Vertical room. With w.y = 5, d = 3, g.y = 2 and hs = 1 it is 3.5. A draw of 1 puts the
    // centre 6 above the station and the guards' top at 7, one unit below the view's top at 8; a
    // draw of 0 puts it at 2.5, one unit clear of the station's top.
    float ry = w.y + d - g.y - hs / 2 - 2;
    if (_isMoveSeted) {
        // The whole glide has to fit, so its span comes off the room on both axes, whatever its
        // sign.
        rx -= std::fabs(m.x);
        ry -= std::fabs(m.y);
    }
    if (!_obstacles.empty()) ry -= room;
    ry *= random.range(minDistance, maxDistance);
    _spaceOfSetPosition = {rx, ry};
    const float x = random.range(-rx / 2, rx / 2);

    const Vec2 stationPos = station.position().xy();
    float y = stationPos.y + ry + g.y / 2 + hs / 2 + 1;
    // The centre is the middle of the glide; raising it by half the span keeps the lower end as
    // far from the station as a still ring would be.
    if (_isMoveSeted) y += std::fabs(m.y / 2);
    // The room taken off the range above is added back here, so it always lies between station and
    // ring.
    if (!_obstacles.empty()) y += room;
    const Vec2 centre{x, y};

    GameObject& o = gameObject();
    if (_isMoveSeted) {
        // SetMoveTarget left both ends as offsets around zero; adding the centre makes them world
        // points. This may happen only once per SetMoveTarget, or the centre would be added twice.
        _firstPoint = _firstPoint + centre;
        _scendPoint = _scendPoint + centre;
        _targetPoint = _scendPoint;
        o.setPosition({_firstPoint, 0});
        if (DottedLine::instance) DottedLine::instance->DrawDotLine(_firstPoint, _scendPoint);
        _canMove = true;
    } else {
        o.setPosition({centre, 0});
    }
    // Obstacles come last because they need the final centre. They get the ring itself only when
    // it glides, otherwise null.
    const ObstaclePlacing at{stationPos, centre, hs, _isMoveSeted ? &o : nullptr};
    for (const LevelObstacle& ob : _obstacles) ob.kind->place(*ob.object, at);
}

// ---------------- show and hide ----------------

void Target::Show() {
    GameObject& o = gameObject();
    if (o.localScale() == _localScale) return;
    // The collider changes at once, while the scale follows over the next frames in update; Hide
    // does the reverse.
    if (auto* area = o.getComponent<platform::CircleCollider2D>()) area->enabled = true;
    _canShow = true;
}

void Target::Hide() {
    GameObject& o = gameObject();
    if (o.localScale() == Vec3{0, 0, 0}) return;
    if (auto* area = o.getComponent<platform::CircleCollider2D>()) area->enabled = false;
    _canHide = true;
}

void Target::ResetToFirstState() {
    endObstaclesAndGlide();
    // A missing rotator or guard only skips the guard's reset and is logged; the rotator is still
    // deactivated below. Unlike ResetRotators, this keeps activeRotator and the selected guard.
    try {
        Rotator* rotator = activeRotator ? activeRotator->getComponent<Rotator>() : nullptr;
        if (!rotator) throw std::runtime_error("ResetToFirstState: no active rotator");
        GameObject* guard = rotator->selectedGuard;
        if (!guard) throw std::runtime_error("ResetToFirstState: no selected guard");
        guard->setTag(LevelDesigner::GUARD_TAG);
        if (auto* edge = guard->getComponent<platform::EdgeCollider2D>()) edge->setTrigger(false);
    } catch (const std::exception& e) {
        engine().log().info(e.what());
    }
    if (activeRotator)
        if (Rotator* rotator = activeRotator->getComponent<Rotator>()) rotator->DeActive();
}

void Target::ResetRotators() {
    // All three are visited, not just the active one, since an earlier level may have used
    // another.
    for (GameObject* o : {_rotator180, _rotator120, _rotator90}) {
        Rotator* rotator = o ? o->getComponent<Rotator>() : nullptr;
        if (!rotator) continue;
        if (GameObject* guard = rotator->selectedGuard) {
            guard->setTag(LevelDesigner::GUARD_TAG);
            if (auto* edge = guard->getComponent<platform::EdgeCollider2D>())
                edge->setTrigger(false);
            rotator->selectedGuard = nullptr;
        }
        rotator->DeActive();
    }
    activeRotator = nullptr;
}

// ---------------- guards ----------------

void Target::SetGuards(GuardType guardType) {
    GameObject* chosen = nullptr;
    // The number in the rotator's name is the angle between evenly spaced guards: 360 / 3 = 120
    // for three.
    switch (guardType) {
        case GuardType::_2Guard:
            chosen = _rotator180;
            break;
        case GuardType::_3Guard:
            chosen = _rotator120;
            break;
        case GuardType::_4Guard:
            chosen = _rotator90;
            break;
    }
    // If the matching rotator is not set, activeRotator stays as it was and the size below is read
    // from that one.
    if (chosen) {
        activeRotator = chosen;
        // Coming back on restarts its animator at the default state, so a finished "hide"
        // no longer holds the guards away.
        if (chosen->activeSelf()) chosen->setActive(false);
        chosen->setActive(true);
        if (Rotator* r = chosen->getComponent<Rotator>()) r->restoreGuards();
    }
    if (activeRotator) {
        // The first child's sprite stands for the guards' size. Without one, the previous size
        // stays.
        GameObject* first = activeRotator->child(0);
        auto* sr = first ? first->getComponent<platform::SpriteRenderer>() : nullptr;
        if (sr) _guardSize = sr->spriteSize();
    }
}

void Target::endObstaclesAndGlide() {
    // An obstacle may already have been destroyed elsewhere, so that is checked before hiding it.
    // Clearing the list and _canMove makes a second call harmless, as when HideGuards is followed
    // by ResetToFirstState.
    for (const LevelObstacle& ob : _obstacles)
        if (!ob.object->isDestroyed()) ob.kind->hide(*ob.object);
    _obstacles.clear();
    if (_canMove) {
        _canMove = false;
        _isMoveSeted = false;
        if (DottedLine::instance) DottedLine::instance->DestroyAllDots();
    }
}

void Target::HideGuards() {
    endObstaclesAndGlide();
    if (activeRotator)
        if (Rotator* r = activeRotator->getComponent<Rotator>()) r->Hide();
}

// ---------------- glide ----------------

void Target::SetMoveTarget(GameObject& station, Vec2 minRangeOfSpaceMove, Vec2 maxRangeOfSpaceMove,
                           float smoothTimeForMove) {
    platform::Random& random = levelRandom(engine());
    const Vec2 w = screenToWorldSize();
    const float d = cameraDistance(engine());
    const float hs = drawnHeight(station);
    const Vec2 g = _guardSize;

    // One unit less than the room in SetPosition, so even a full-width glide leaves the centre
    // some choice. With w.x = 3 and g.x = 2 this is 2; a draw of 0.5 gives a span of 1, with ends
    // 0.5 either side of the centre.
    const float mx = 2 * w.x - g.x - 2;
    float my = w.y + d - g.y - hs / 2 - 2;
    if (!_obstacles.empty()) my -= obstacleRoom();

    // Four draws are made in a fixed order, even when the glide turns out to be zero. Adding or
    // reordering one changes every later draw from the same generator.
    float rx = random.range(minRangeOfSpaceMove.x, maxRangeOfSpaceMove.x);
    if (random.range(0, 2) == 1) rx = -rx;
    _spaceOfMove.x = mx * rx;
    float ry = random.range(minRangeOfSpaceMove.y, maxRangeOfSpaceMove.y);
    if (random.range(0, 2) == 1) ry = -ry;
    _spaceOfMove.y = my * ry;

    _firstPoint = _spaceOfMove / 2;
    _scendPoint = -_firstPoint;
    // With no span, _isMoveSeted is not raised here, and it is that flag which makes SetPosition
    // start a glide.
    if (_spaceOfMove == Vec2{0, 0}) return;
    _isMoveSeted = true;
    _smoothTimeForMove = smoothTimeForMove;
    _velocity = {0, 0};
}

// ---------------- obstacles ----------------

void Target::setObstacleTemplate(const ObstacleKind& kind, platform::Template prototype) {
    // Kinds are compared by address, so there is one template per kind, a later one replaces the
    // earlier, and each kind object must outlive the ring.
    for (ObstacleTemplate& t : _obstacleTemplates)
        if (t.kind == &kind) {
            t.prototype = prototype;
            return;
        }
    _obstacleTemplates.push_back({&kind, prototype});
}

// Heights add up: obstacles needing 1.5 and 0.5 take 2 off the placing range and lift the ring by
// 2. With none it is 0.
float Target::obstacleRoom() const {
    float room = 0;
    for (const LevelObstacle& ob : _obstacles) room += ob.kind->room(*ob.object);
    return room;
}

GameObject* Target::obstacle(const ObstacleKind& kind) const {
    for (const LevelObstacle& ob : _obstacles)
        if (ob.kind == &kind) return ob.object;
    return nullptr;
}

void Target::SetObstacles(GameObject& station, const Step& step, platform::Random& random) {
    const Vec2 w = screenToWorldSize();
    const float d = cameraDistance(engine());
    const float hs = drawnHeight(station);
    const float freeHeight = w.y + d - _guardSize.y - hs / 2;
    for (const ObstacleKind* kind : obstacleKinds()) {
        const platform::Template* prototype = nullptr;
        // The prototype stays null for a kind without a template, and setUp is still called. The
        // pointer leads into _obstacleTemplates, so setUp must not add templates to this ring.
        for (const ObstacleTemplate& t : _obstacleTemplates)
            if (t.kind == kind) prototype = &t.prototype;
        // A null result means this level has no such obstacle. Results are appended, so the list
        // must have been emptied by endObstaclesAndGlide beforehand.
        if (GameObject* o = kind->setUp({*this, station, step, random, prototype, freeHeight}))
            _obstacles.push_back({kind, o});
    }
}
