#include "game/aim/Throw.h"

ThrowLaunch ThrowModel::launch(platform::Vec2 pull) const {
    ThrowLaunch l;
    l.direction = pull.normalized();
    l.distance = pull.magnitude();
    if (l.distance > maxDistance) l.distance = maxDistance;
    l.impulse = l.direction * l.distance * pushforce;
    // As the physics body takes an impulse (RigidBody2D::addImpulse) on a ball at rest.
    l.velocity = l.impulse / mass;
    l.pullBack = {l.distance * l.direction.x * ratio, l.distance * l.direction.y * ratio};
    return l;
}

float ThrowModel::opacity(float distance) const {
    if (distance > minDistance) return (distance - minDistance) / (maxDistance - minDistance);
    return 0;
}
