/*
 * Spins its object at a steady rate and can bring its child guards back to a recorded state. The
 * first restoreGuards call records that state, so it has to come before Hide or anything else that
 * alters the guards. DeActive resets the object's own scale and rotation and switches it off, but
 * leaves the guards as they are.
 */
#include "game/targets/Rotator.h"

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"

void Rotator::update() {
    if (!can_Rotate) return;
    platform::GameObject& o = gameObject();
    o.setLocalRotation(o.localRotation() + _rotateSpeed * engine().time().deltaTime());
}

void Rotator::remap(const platform::CloneMap& map) {
    // The copy must point at its own guard, not at the one in the source.
    selectedGuard = map(selectedGuard);
    // A copy takes note of its own guards on first use.
    _normalGuards.clear();
    _normalTaken = false;
}

void Rotator::Rotate(float speed) {
    if (speed != 0) {
        _rotateSpeed = speed;
        can_Rotate = true;
    } else {
        can_Rotate = false;
    }
}

void Rotator::Hide() {
    if (auto* animator = gameObject().getComponent<platform::Animator>())
        animator->setTrigger("hide");
}

void Rotator::DeActive() {
    platform::GameObject& o = gameObject();
    o.setLocalScale({1, 1, 0});
    o.setLocalRotation(0);
    can_Rotate = false;
    o.setActive(false);
}

void Rotator::restoreGuards() {
    platform::GameObject& o = gameObject();
    if (!_normalTaken) {
        _normalTaken = true;
        platform::Vec3 s = o.localScale();
        // DeActive leaves a z scale of 0, which may already be there at the first call; it is
        // recorded as 1.
        _normalScale = {s.x, s.y, s.z == 0 ? 1.0f : s.z};
        _normalGuards.clear();
        _normalGuards.reserve(static_cast<size_t>(o.childCount()));
        for (platform::GameObject* g : o.children())
            _normalGuards.push_back({g, g->localScale(), g->activeSelf()});
        return;
    }
    o.setLocalScale(_normalScale);
    for (const GuardState& g : _normalGuards) {
        if (g.guard->isDestroyed()) continue;
        g.guard->setLocalScale(g.scale);
        g.guard->setActive(g.active);
        // Collider states are not recorded: every collider on the guard is switched on.
        for (const auto& c : g.guard->components())
            if (auto* col = dynamic_cast<platform::Collider2D*>(c.get())) col->enabled = true;
    }
}
