/*
 * Keeps the engine's main camera pointer current and converts between screen pixels, viewport
 * fractions and world units, using the camera's position and half extents.
 */
#include "platform/camera.h"

#include "platform/engine.h"

namespace platform {

void Camera::awake() {
    // The first main camera to wake is kept; later ones do not replace it.
    if (isMain && !engine().mainCamera()) engine().setMainCamera(this);
}

void Camera::onDestroy() {
    // Leaves no pointer to a destroyed camera, and does not touch another camera's registration.
    if (engine().mainCamera() == this) engine().setMainCamera(nullptr);
}

float Camera::aspect() const {
    Vec2 s = engine().screenSize();
    return s.y > 0 ? s.x / s.y : 1.0f;
}

Vec3 Camera::screenToWorldPoint(Vec2 screen) const {
    Vec2 size = engine().screenSize();
    Vec3 c = gameObject().position();
    Vec2 half = halfExtents();
    // Pixel 600 of 800 gives u = 0.75, which lands half of half.x right of the centre. A screen
    // without size maps to the centre.
    float u = size.x > 0 ? screen.x / size.x : 0.5f;
    float v = size.y > 0 ? screen.y / size.y : 0.5f;
    return {c.x + (u * 2 - 1) * half.x, c.y + (v * 2 - 1) * half.y, 0};
}

Vec2 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 c = gameObject().position();
    Vec2 half = halfExtents();
    return {half.x > 0 ? (world.x - c.x) / (2 * half.x) + 0.5f : 0.5f,
            half.y > 0 ? (world.y - c.y) / (2 * half.y) + 0.5f : 0.5f};
}

Vec2 Camera::worldToScreenPoint(Vec3 world) const {
    Vec2 v = worldToViewportPoint(world);
    Vec2 size = engine().screenSize();
    return {v.x * size.x, v.y * size.y};
}

}  // namespace platform
