#pragma once
// 2-D physics on Box2D. (Stub: filled in by the physics work.)

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Engine;

class PhysicsWorld {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec2 gravity() const { return gravity_; }
    void setGravity(Vec2 g) { gravity_ = g; }

    // One fixed step: sync body-less colliders from their transforms, step the world, write
    // bodies back to their transforms, and queue contacts and trigger changes.
    void step(float dt);
    // Calls the queued contact and trigger hooks.
    void dispatchEvents();

  private:
    Engine* engine_;
    Vec2 gravity_{0, -9.81f};
};

}  // namespace platform
