#include "platform/physics.h"

namespace platform {

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::step(float) {}
void PhysicsWorld::dispatchEvents() {}

}  // namespace platform
