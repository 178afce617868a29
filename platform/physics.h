#pragma once
// 2-D physics on Box2D: rigid bodies, colliders, contacts and triggers.
//
// A RigidBody2D makes its object a simulated (or held) body; Collider2D components give shapes
// to it. Colliders on objects without a RigidBody2D move with their objects (walls, guards on
// a rotator, gliding rings). Contacts and trigger changes found during a step are delivered
// afterwards by dispatchEvents(), never from inside Box2D.
//
// Box2D types stay in physics.cpp so the game can include this header alone.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/state_hash.h"

namespace platform {

class Engine;
class RigidBody2D;
class Collider2D;

namespace detail {
struct PhysicsHost;   // one Box2D body per object
struct PhysicsShape;  // the fixtures of one collider
}  // namespace detail

class PhysicsWorld {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Before the designer data sets it.
    static constexpr Vec2 kDefaultGravity{0, -9.81f};
    Vec2 gravity() const { return gravity_; }
    void setGravity(Vec2 g);

    // One fixed step: sync body-less colliders from their transforms, step the world, write
    // bodies back to their transforms, and queue contacts and trigger changes.
    void step(float dt);
    // Calls the queued contact and trigger hooks.
    void dispatchEvents();

    // Box2D bodies alive (one per object with a body or colliders); for checks and tools.
    size_t bodyCount() const;
    // Adds every Box2D body's position, angle, linear and angular velocity, as raw bits, to a
    // replay's hash, in the world's order of bodies (newest first: the same for a run made alike).
    void hashState(StateHash& hash) const;

  private:
    friend class RigidBody2D;
    friend class Collider2D;
    struct Impl;

    void addBody(RigidBody2D& body);
    void removeBody(RigidBody2D& body);
    void addCollider(Collider2D& collider);
    // quiet: the scene is going away; no hooks are called.
    void removeCollider(Collider2D& collider, bool quiet);

    Engine* engine_;
    Vec2 gravity_ = kDefaultGravity;
    std::unique_ptr<Impl> impl_;
};

// A body moved by the simulation, or held (kinematic): moved only by code. Either way, moving
// its object by code teleports the body.
class RigidBody2D : public Component {
  public:
    RigidBody2D() = default;
    RigidBody2D(const RigidBody2D& other);  // copies settings, never the Box2D body
    ~RigidBody2D() override;

    // Held bodies are not moved by gravity or contacts. Holding stops the body.
    void setKinematic(bool kinematic);
    bool isKinematic() const { return kinematic_; }

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second, counter-clockwise
    void setAngularVelocity(float degreesPerSecond);
    // Changes the velocity by impulse / mass. No effect while held.
    void addImpulse(Vec2 impulse);

    // Read before every step.
    float mass = 1;  // exactly this, whatever the collider sizes
    float gravityScale = 1;
    float linearDrag = 0;
    bool freezeRotation = true;
    bool bullet = true;  // continuous collision, so fast bodies do not pass through thin walls

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class PhysicsWorld;
    bool kinematic_ = false;
    Vec2 velocity_;
    float angularVelocity_ = 0;
    PhysicsWorld* world_ = nullptr;
    detail::PhysicsHost* host_ = nullptr;
};

// Base of the collider shapes. Sizes are in the object's local units and follow its world
// scale; at zero scale a collider does nothing. Subclasses overriding onEnable, onDisable or
// onDestroy must call these.
class Collider2D : public Component {
  public:
    ~Collider2D() override;

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger) { trigger_ = trigger; }  // takes effect at the next step

    // Read before every step; a change rebuilds the shape.
    Vec2 offset;           // local units
    float bounciness = 0;  // restitution, 0..1
    float friction = 0.4f;

    // The RigidBody2D on the same object, or null.
    RigidBody2D* attachedBody() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  protected:
    enum class Kind { Circle, Edge, Box };
    explicit Collider2D(Kind kind) : kind_(kind) {}
    Collider2D(const Collider2D& other);  // copies settings, never the fixtures

  private:
    friend class PhysicsWorld;
    Kind kind_;
    bool trigger_ = false;
    PhysicsWorld* world_ = nullptr;
    detail::PhysicsShape* shape_ = nullptr;
};

// Approach speeds at or below this bounce nothing off (Box2D's restitution threshold).
constexpr float kBounceThreshold = 1.0f;
// The solver's iterations per step: a world that flies a throw ahead uses the same.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// An edge without a radius of its own is this thick (Box2D's polygon skin).
constexpr float kEdgeSkin = 0.01f;

// The restitution a contact of a and b gets when they meet at that approach speed along the
// contact normal: the larger bounciness of the two, 0 at or below kBounceThreshold.
float contactRestitution(const Collider2D& a, const Collider2D& b, float approachSpeed);

class CircleCollider2D : public Collider2D {
  public:
    CircleCollider2D() : Collider2D(Kind::Circle) {}
    CircleCollider2D(const CircleCollider2D&) = default;

    float radius = 0.5f;  // local units

    // Radius in world units: radius times the larger world scale component.
    float worldRadius() const;
    Vec2 worldCenter() const;
};

// A polyline of two-sided segments.
class EdgeCollider2D : public Collider2D {
  public:
    EdgeCollider2D() : Collider2D(Kind::Edge) {}
    EdgeCollider2D(const EdgeCollider2D&) = default;

    std::vector<Vec2> points;  // local units
    float edgeRadius = 0;      // thickness around the line, local units
};

class BoxCollider2D : public Collider2D {
  public:
    BoxCollider2D() : Collider2D(Kind::Box) {}
    BoxCollider2D(const BoxCollider2D&) = default;

    Vec2 size{1, 1};  // local units
};

}  // namespace platform
