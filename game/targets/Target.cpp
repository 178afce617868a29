/*
 * Sets up one target above a station and animates it. The set-up steps feed each other through
 * fields, so their order matters: SetGuards measures the guard, SetBarrier reserves height for the
 * barrier, SetMoveTarget sizes the glide within what is left, and SetPosition places everything in
 * the remaining room. Show then starts the growth that update carries out. HideGuards or
 * ResetToFirstState ends the barrier and the glide before the next set-up.
 */
#include "game/targets/Target.h"

#include <cmath>
#include <stdexcept>

#include "game/level/LevelDesigner.h"
#include "game/play/CameraManeger.h"
#include "game/targets/Barrier.h"
#include "game/targets/DottedLine.h"
#include "game/targets/Rotator.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

namespace {

// Used below as half the view: 2 * w.x is its full width, and w.y plus the camera distance is the
// height from the station to the top edge.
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
    // Draws come from one sequence, so adding, removing or reordering them changes every later
    // value of a seeded level.
    return LevelDesigner::Instance ? LevelDesigner::Instance->levelRandom() : engine.random();
}

float drawnHeight(const GameObject& o) {
    auto* sr = o.getComponent<platform::SpriteRenderer>();
    return sr ? sr->bounds().size.y : 0.0f;
}

}  // namespace

// Without this a copied target would drive the rotators of its source.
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
    const float step = _showAndHideAnimationSpeed * dt;
    if (_canShow) {
        Vec3 s = o.localScale();
        Vec2 grown{s.x + step, s.y + step};
        o.setLocalScale({grown, 0});
        // Wider than the change one frame makes (about 1.41 steps), so the end is caught and the
        // scale then set exactly.
        if (Vec2::distance(grown, _localScale.xy()) <= 2 * step) {
            o.setLocalScale(_localScale);
            _canShow = false;
        }
    } else if (_canHide) {
        Vec3 s = o.localScale();
        Vec2 shrunk{s.x - step, s.y - step};
        o.setLocalScale({shrunk, 0});
        if (shrunk.magnitude() <= 2 * step) {
            o.setLocalScale({0, 0, 0});
            _canHide = false;
        }
    }

    if (_canMove) {
        Vec2 p = o.position().xy();
        p = platform::smoothDamp(p, _targetPoint, _velocity, _smoothTimeForMove, -1.0f, dt);
        o.setPosition({p, 0});
        // The damped motion slows down as it nears its goal, so the turn comes at 0.1 units
        // instead of on arrival. The exact comparisons work because _targetPoint is a copy of one
        // of the two ends.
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
    const float b = _spaceOfSetBarrier.y;
    const float hb = _barrierSize1.y;

    // The free room for the target's centre, after guard, station and margins. With w = (3, 5), d
    // = 3, a 2 by 2 guard, hs = 1 and no glide or barrier, rx = 3 and ry = 3.5.
    float rx = 2 * w.x - g.x - 1;
    float ry = w.y + d - g.y - hs / 2 - 2;
    if (_isMoveSeted) {
        rx -= std::fabs(m.x);
        ry -= std::fabs(m.y);
    }
    if (_isBarrierSeted) ry -= b + hb + 1;
    // The drawn share sets how high the target sits within its room: 0.5 turns 3.5 into 1.75.
    ry *= random.range(minDistance, maxDistance);
    _spaceOfSetPosition = {rx, ry};
    // Centred on world x 0, not on the station.
    const float x = random.range(-rx / 2, rx / 2);

    const Vec2 stationPos = station.position().xy();
    // Adds back the space below the centre. In the example ry = 1.75 puts it 4.25 above the
    // station; the full 3.5 gives 6, so the guard's top is at 7, one unit under the view's edge at
    // 8.
    float y = stationPos.y + ry + g.y / 2 + hs / 2 + 1;
    // The centre is the middle of the glide, so its lower half needs room as well.
    if (_isMoveSeted) y += std::fabs(m.y / 2);
    if (_isBarrierSeted) y += hb + b + 1;
    const Vec2 centre{x, y};
    // Height of the barrier's centre above the station. The guard's lower edge, at the lowest
    // point of a glide, is ry + 1 above this.
    const float h = hs / 2 + 1 + b + hb;

    GameObject& o = gameObject();
    if (_isMoveSeted) {
        // SetMoveTarget left both ends as offsets from the centre; here they become world points.
        // A second call without a new SetMoveTarget would add the centre twice.
        _firstPoint = _firstPoint + centre;
        _scendPoint = _scendPoint + centre;
        _targetPoint = _scendPoint;
        o.setPosition({_firstPoint, 0});
        if (DottedLine::instance) DottedLine::instance->DrawDotLine(_firstPoint, _scendPoint);
        _canMove = true;
        if (_isBarrierSeted && _barrierCs) {
            // A barrier that does not follow stays on the line to the middle of the glide.
            _barrierCs->SetPosition(h, stationPos, centre);
            if (_isBarrierMoveSeted) {
                _barrierCs->_target = &o;
                _barrierCs->_stationPos = stationPos;
                _barrierCs->_barrierHeight = h;
                _barrierCs->_canMove = true;
            }
        }
    } else {
        o.setPosition({centre, 0});
        if (_isBarrierSeted && _barrierCs) _barrierCs->SetPosition(h, stationPos, centre);
    }
    if (_isBarrierSeted && _barrierCs) {
        _barrierCs->_canShowing = true;
        // Raised together with the show flag, but the pulse begins only when the barrier has grown
        // in.
        if (_isBarrierScalingSeted) _barrierCs->SetScalingAnimationParameters();
    }
}

// ---------------- show and hide ----------------

void Target::Show() {
    GameObject& o = gameObject();
    // Already at full size, so there is nothing to animate.
    if (o.localScale() == _localScale) return;
    if (auto* area = o.getComponent<platform::CircleCollider2D>()) area->enabled = true;
    _canShow = true;
}

void Target::Hide() {
    GameObject& o = gameObject();
    if (o.localScale() == Vec3{0, 0, 0}) return;
    // Switched off at once, not when the shrinking ends, so a target on its way out no longer
    // registers contacts.
    if (auto* area = o.getComponent<platform::CircleCollider2D>()) area->enabled = false;
    _canHide = true;
}

void Target::ResetToFirstState() {
    endBarrierAndGlide();
    // A missing rotator or guard is only logged, and the rotator, if there is one, is still
    // deactivated below. Unlike ResetRotators, this keeps activeRotator and selectedGuard.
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
    // Covers all three rotators, whichever is active, and forgets the selected guards. The barrier
    // and the glide are not touched.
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
    // If the target lacks the requested rotator, the earlier activeRotator stays and is the one
    // measured below.
    if (chosen) {
        activeRotator = chosen;
        // Coming back on restarts its animator at the default state, so a finished "hide"
        // no longer holds the guards away.
        if (chosen->activeSelf()) chosen->setActive(false);
        chosen->setActive(true);
        if (Rotator* r = chosen->getComponent<Rotator>()) r->restoreGuards();
    }
    if (activeRotator) {
        GameObject* first = activeRotator->child(0);
        auto* sr = first ? first->getComponent<platform::SpriteRenderer>() : nullptr;
        // The first child stands for all guards; the placement sums depend on this size.
        if (sr) _guardSize = sr->spriteSize();
    }
}

// The first two steps of both HideGuards and ResetToFirstState: the barrier stops following
// and shrinks away, the glide stops and its dotted path goes.
void Target::endBarrierAndGlide() {
    // Each use of _barrierCs is behind this flag. Clearing it here matters because the barrier
    // destroys itself after shrinking, while the pointer keeps its old value.
    if (_isBarrierSeted) {
        _isBarrierSeted = false;
        if (_barrierCs) {
            if (_isBarrierMoveSeted) _barrierCs->_canMove = false;
            _barrierCs->_canHiding = true;
        }
    }
    if (_canMove) {
        _canMove = false;
        _isMoveSeted = false;
        if (DottedLine::instance) DottedLine::instance->DestroyAllDots();
    }
}

void Target::HideGuards() {
    endBarrierAndGlide();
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

    // One unit narrower than the width SetPosition starts from, so even a glide over the full mx
    // leaves 1 unit for choosing x.
    const float mx = 2 * w.x - g.x - 2;
    float my = w.y + d - g.y - hs / 2 - 2;
    // Height already promised to the barrier; SetBarrier has to run first for this to count.
    if (_isBarrierSeted) my -= _spaceOfSetBarrier.y + _barrierSize1.y + 1;

    float rx = random.range(minRangeOfSpaceMove.x, maxRangeOfSpaceMove.x);
    // A draw of 1 mirrors the axis, so the glide can start from either side.
    if (random.range(0, 2) == 1) rx = -rx;
    _spaceOfMove.x = mx * rx;
    float ry = random.range(minRangeOfSpaceMove.y, maxRangeOfSpaceMove.y);
    if (random.range(0, 2) == 1) ry = -ry;
    _spaceOfMove.y = my * ry;

    // Offsets from a centre not chosen yet: a space of (1, -2) gives ends (0.5, -1) and (-0.5, 1).
    _firstPoint = _spaceOfMove / 2;
    _scendPoint = -_firstPoint;
    // No extent on either axis means no glide, so _isMoveSeted is not raised.
    if (_spaceOfMove == Vec2{0, 0}) return;
    _isMoveSeted = true;
    _smoothTimeForMove = smoothTimeForMove;
    _velocity = {0, 0};
}

// ---------------- barrier ----------------

void Target::SetBarrier(GameObject& station, float barrierSize, float minHeight, float maxHeight,
                        bool canMove, float valueOfScale) {
    if (!_barrierTemplate) {
        engine().log().error("Target._barrierTemplate is not set; no barrier this level");
        return;
    }
    const Vec2 w = screenToWorldSize();
    const float d = cameraDistance(engine());
    const float hs = drawnHeight(station);

    // A template is not in the scene, so its drawn size is its sprite times its root's scale.
    GameObject* root = _barrierTemplate.root();
    auto* sr = root->getComponent<platform::SpriteRenderer>();
    Vec2 drawn = sr ? sr->spriteSize() : Vec2{};
    const Vec3 rootScale = root->localScale();
    // A mirrored root has a negative scale, but sizes must be positive.
    drawn = {drawn.x * std::fabs(rootScale.x), drawn.y * std::fabs(rootScale.y)};
    _barrierSize1 = drawn * barrierSize;
    const float hb = _barrierSize1.y;

    // The 3 is the margin of 2 plus the barrier's extra 1 in SetPosition, so a share of 1 leaves
    // ry at 0, not below. With w.y = 5, d = 3, guard height 2, hs = 1 and hb = 0.5, b is at most
    // 2.
    float b = w.y + d - _guardSize.y - hs / 2 - hb - 3;
    b *= levelRandom(engine()).range(minHeight, maxHeight);
    _spaceOfSetBarrier.y = b;

    // Replaces the pointer to any earlier barrier, which must have been ended by then.
    _barrier = &scene().instantiate(_barrierTemplate);
    _barrierCs = _barrier->getComponent<Barrier>();
    // Scales the new instance only; the template keeps its size for later levels.
    if (_barrierCs) _barrierCs->main_scale = _barrierCs->main_scale * barrierSize;
    _isBarrierSeted = true;
    _isBarrierMoveSeted = canMove;
    // 0 stands for a barrier that does not pulse.
    if (valueOfScale != 0) {
        if (_barrierCs) _barrierCs->valueOfScaling = valueOfScale;
        _isBarrierScalingSeted = true;
    } else {
        _isBarrierScalingSeted = false;
    }
}
