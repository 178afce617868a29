// The engine's 2D physics over Box2D. Sections, in order:
//   1. helpers: conversions, thin boxes widened past Box2D's slop
//   2. detail::PhysicsHost, PhysicsShape: one Box2D body per object, one record per collider
//   3. mass as asked (applyMass)
//   4. PhysicsWorld::Impl: pools; hosts; shapes (built, reshaped in place, rebuilt); bodies
//      (rigid, body-less followers, written back); contacts (recorded inside Box2D); triggers
//      (overlap queries); dispatch after the step
//   5. PhysicsWorld: gravity, the step, events, adding and removing bodies and colliders
//   6. contactRestitution, RigidBody2D
//   7. Collider2D and its shapes

#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/engine.h"

namespace platform {

namespace {

// At or below this world scale on either axis, describe() marks the collider inactive, and
// rebuild() then leaves it without fixtures.
constexpr float kMinScale = 1e-6f;
// rebuild() gives edges without a radius of their own Box2D's polygon radius; this stops the build
// if kEdgeSkin no longer equals it.
static_assert(kEdgeSkin == b2_polygonRadius);

b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

// Box2D welds polygon corners closer than its linear slop and aborts when fewer than three
// are left: a catcher strip on a very narrow screen is narrower than that. Widens each side
// of the box (corners in order) that is too short to this, about the box's centre. Returns
// whether any side was widened.
constexpr float kMinBoxSide = 2 * b2_linearSlop;

bool widenThinBox(b2Vec2 (&c)[4]) {
    b2Vec2 u = c[1] - c[0], v = c[3] - c[0];
    const b2Vec2 centre = 0.5f * (c[0] + c[2]);
    auto widen = [](b2Vec2& side, const b2Vec2& other) {
        float length = side.Length();
        if (length >= kMinBoxSide) return false;
        if (length > 0) {
            side *= kMinBoxSide / length;
        } else {
            // No direction left: square to the other side, or along x.
            b2Vec2 n = other.Length() > 0 ? b2Vec2(-other.y, other.x) : b2Vec2(1, 0);
            n.Normalize();
            side = kMinBoxSide * n;
        }
        return true;
    };
    // v is measured after u was widened, so a box shrunk to a point still gets an area: u becomes
    // (0.01, 0), and v, having no direction, is set square to it as (0, 0.01).
    bool widenedU = widen(u, v);
    bool widenedV = widen(v, u);
    if (!widenedU && !widenedV) return false;
    c[0] = centre - 0.5f * u - 0.5f * v;
    c[1] = c[0] + u;
    c[2] = c[1] + v;
    c[3] = c[0] + v;
    return true;
}

// The tolerance is 1e-5 for values up to 1 and grows in proportion beyond: at 100 it is 0.001. It
// absorbs the rounding left when describe() takes the rotation out of a turning object's
// transform, which would otherwise rebuild its shapes again and again.
bool nearlyEqual(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::max(std::fabs(a), std::fabs(b)));
}

}  // namespace

namespace detail {

// One Box2D body per object: the object's RigidBody2D, or a kinematic body that carries the
// object's body-less colliders along with its transform.
struct PhysicsHost {
    GameObject* object = nullptr;
    // Null for a body-less object. step() goes by this alone: with a rigid body, even a kinematic
    // one, the host takes syncRigid() and writeBack(); without one, syncFollower() and
    // settleFollower().
    RigidBody2D* rigid = nullptr;
    b2Body* body = nullptr;
    int users = 0;          // colliders on this body
    uint32_t version = 0;   // the object's transform version the body was last synced with
    bool placed = false;    // body-less: put at its object's place at least once
    bool resync = false;    // shapes changed in place: refresh the broad-phase
    bool massDirty = true;  // rigid: mass data must be set again
    bool warnedMass = false;
    int idleSteps = 0;    // body-less: steps since its object last moved
    int stepsLeft = 0;    // body-less: steps until its glide reaches the object
    b2Vec2 target{0, 0};  // body-less: where the glide ends
    float targetAngle = 0;
    b2Vec2 before{0, 0};  // rigid: where the current step started
    float beforeAngle = 0;
    // Rigid body settings as last given to Box2D.
    float mass = 0, gravityScale = 0, drag = 0;
    bool freeze = false, bullet = false;
};

// What a collider's fixtures were built from; compared before every step.
struct ShapeKey {
    bool active = false;  // enabled, non-zero scale
    bool trigger = false;
    // Stored by columns: (x, y) maps to (m[0] * x + m[2] * y, m[1] * x + m[3] * y), the way
    // toBody() applies it.
    float m[4] = {1, 0, 0, 1};  // object's local-to-world linear part in the body's frame
    // For the radii of circles and edges, which stay round under unequal scaling: a scale of (2,
    // -3) gives 3.
    float scale = 1;            // larger |world scale| component
    Vec2 offset;
    float a = 0, b = 0;  // circle radius | box size | edge radius
    std::vector<Vec2> points;
    float friction = 0, bounciness = 0;

    // Settings are compared exactly because they only differ when somebody set them; scale and
    // matrix are computed afresh before each step and need the tolerance.
    bool sameAs(const ShapeKey& o) const {
        if (active != o.active || trigger != o.trigger || !(offset == o.offset) || a != o.a ||
            b != o.b || friction != o.friction || bounciness != o.bounciness ||
            !nearlyEqual(scale, o.scale) || points.size() != o.points.size())
            return false;
        for (int i = 0; i < 4; ++i)
            if (!nearlyEqual(m[i], o.m[i])) return false;
        for (size_t i = 0; i < points.size(); ++i)
            if (!(points[i] == o.points[i])) return false;
        return true;
    }
};

struct PhysicsShape {
    // Box2D's fixtures hold a pointer to this record as their user data, so it must stay at one
    // address for as long as it has fixtures.
    Collider2D* owner = nullptr;
    PhysicsHost* host = nullptr;
    uint64_t serial = 0;  // registration order: keeps event order independent of addresses
    // One for a circle or a box, one per usable segment for an edge collider; empty while the
    // collider is inactive or its settings are invalid.
    std::vector<b2Fixture*> fixtures;
    ShapeKey key;
    // False until the first build. A record from the pool still holds the key of its previous
    // owner, and this keeps syncShape() from taking that as a match.
    bool keyValid = false;
    bool warned = false;
};

}  // namespace detail

using detail::PhysicsHost;
using detail::PhysicsShape;

namespace {

// Reads back the pointer that createFixture() stored. Contact and query callbacks use it to get
// from a Box2D fixture to its collider.
PhysicsShape* shapeOf(b2Fixture* f) {
    return reinterpret_cast<PhysicsShape*>(f->GetUserData().pointer);
}

b2BodyType bodyTypeOf(const PhysicsHost& h) {
    return h.rigid && !h.rigid->isKinematic() ? b2_dynamicBody : b2_kinematicBody;
}

// Mass exactly as asked; the shapes only give the centre and the spread for rotation.
void applyMass(PhysicsHost& h, Log& log) {
    b2Body* b = h.body;
    // Mass means nothing to a kinematic body. massDirty stays set on this way out, so the mass is
    // applied once the body turns dynamic.
    if (b->GetType() != b2_dynamicBody) return;
    float mass = h.rigid->mass;
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(mass > 0) || !std::isfinite(mass)) {
        if (!h.warnedMass)
            log.warning("RigidBody2D on " + h.object->path() +
                        ": mass must be a positive number; using 1");
        h.warnedMass = true;
        mass = 1;
    }
    // With density 1 each shape's mass is its area, so the sums weight the centre and inertia by
    // area. A centred box of 2 by 1 has area 2 and inertia 2 * (4 + 1) / 12 = 0.833; at mass 3 the
    // factor is 3 / 2 and data.I becomes 1.25. ComputeMass() measures inertia about the body's
    // origin, which is also what SetMassData() expects.
    float area = 0, inertia = 0;
    b2Vec2 centre(0, 0);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        b2MassData md;
        f->GetShape()->ComputeMass(&md, 1.0f);
        area += md.mass;
        centre += md.mass * md.center;
        inertia += md.I;
    }
    b2MassData data;
    data.mass = mass;
    if (area > 0) {
        data.center = (1.0f / area) * centre;
        data.I = inertia * (mass / area);
    } else {
        data.center.SetZero();
        data.I = 0.1f * mass;  // no area (edges only): some spread so it can still turn
    }
    b->SetMassData(&data);
    // Keeps the value asked for, not the 1 that may have replaced it. With a mass of -2 the record
    // says -2, so applySettings() sees no change at the next step.
    h.mass = h.rigid->mass;
    h.massDirty = false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct PhysicsWorld::Impl : public b2ContactListener, public b2QueryCallback {
    explicit Impl(PhysicsWorld& w, Vec2 gravity) : owner(w), world(toB2(gravity)) {
        world.SetContactListener(this);
        // Few bodies, and held or code-moved ones must always see their contacts.
        world.SetAllowSleeping(false);
        // Room for a scene of ordinary size, so that these lists rarely grow during play; they
        // still can.
        hosts.reserve(64);
        shapes.reserve(128);
        touching.reserve(64);
        events.reserve(64);
        overlaps.reserve(64);
        nextOverlaps.reserve(64);
        edges.reserve(32);
        scratchKey.points.reserve(32);
    }

    // One entry per pair of touching objects, not colliders, with a before b in std::less order.
    // count is the number of Box2D contacts between the two, so a ball resting on two segments of
    // one edge collider counts 2 and was reported once.
    struct Touching {
        const GameObject* a;
        const GameObject* b;
        int count;
    };
    enum class EventKind : uint8_t { Collision, TriggerEnter, TriggerExit };
    // Recorded during the step or on removal and handed out later by dispatchEvents(). The vectors
    // are as seen from a; deliver() turns them round for b.
    struct Event {
        EventKind kind;
        bool skipA = false, skipB = false;  // a side that has just gone away hears nothing
        Collider2D* a;
        Collider2D* b;
        Vec2 normal;    // from a towards b
        Vec2 relative;  // a's velocity minus b's at the contact
        int pointCount = 0;
        Vec2 points[2];
    };
    struct Pair {
        uint64_t sa, sb;  // serials, sa < sb
        Collider2D* a;
        Collider2D* b;
        // Ordering by serial rather than by pointer gives the same event order in each run that
        // registers its colliders in the same order. Serials are not reused, so equal serials mean
        // the same two registrations.
        bool operator<(const Pair& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
        bool operator==(const Pair& o) const { return sa == o.sa && sb == o.sb; }
    };

    PhysicsWorld& owner;
    b2World world;
    // The records in use, in the order they were added. The stores below own each record ever made
    // and the free lists hold the idle ones; the separate allocations keep addresses fixed while
    // the vectors grow, which the pointers in Box2D, RigidBody2D and Collider2D depend on.
    std::vector<PhysicsHost*> hosts;
    std::vector<PhysicsShape*> shapes;
    std::vector<std::unique_ptr<PhysicsHost>> hostStore;
    std::vector<PhysicsHost*> freeHosts;
    std::vector<std::unique_ptr<PhysicsShape>> shapeStore;
    std::vector<PhysicsShape*> freeShapes;
    std::vector<Touching> touching;
    std::vector<Event> events;
    // overlaps holds the trigger pairs found after the last step, less those of colliders removed
    // since. nextOverlaps is filled by the query and then swapped in, so both keep their storage.
    std::vector<Pair> overlaps, nextOverlaps;
    std::vector<b2EdgeShape> edges;
    // Filled by describe() for one collider after another. Being shared, it must have each field
    // written every time.
    detail::ShapeKey scratchKey;
    uint64_t nextSerial = 0;
    bool dispatching = false;
    // Trigger query in progress.
    PhysicsShape* querySelf = nullptr;
    b2Fixture* queryFixture = nullptr;

    Log& log() { return owner.engine_->log(); }

    // ---- pools ----
    PhysicsHost* acquireHost() {
        if (freeHosts.empty()) {
            hostStore.push_back(std::make_unique<PhysicsHost>());
            return hostStore.back().get();
        }
        PhysicsHost* h = freeHosts.back();
        freeHosts.pop_back();
        return h;
    }
    void releaseHost(PhysicsHost* h) {
        *h = PhysicsHost{};
        freeHosts.push_back(h);
    }
    PhysicsShape* acquireShape() {
        if (freeShapes.empty()) {
            shapeStore.push_back(std::make_unique<PhysicsShape>());
            return shapeStore.back().get();
        }
        PhysicsShape* s = freeShapes.back();
        freeShapes.pop_back();
        return s;
    }
    void releaseShape(PhysicsShape* s) {
        // Reset field by field, so that the fixture list and the key's points keep their storage
        // for the next collider. The old key may stay because keyValid is cleared.
        s->owner = nullptr;
        s->host = nullptr;
        s->fixtures.clear();
        s->keyValid = false;
        s->warned = false;
        freeShapes.push_back(s);
    }

    // ---- hosts ----
    PhysicsHost* findHost(const GameObject& o) {
        for (PhysicsHost* h : hosts)
            if (h->object == &o) return h;
        return nullptr;
    }

    PhysicsHost* createHost(GameObject& o, b2BodyType type) {
        PhysicsHost* h = acquireHost();
        h->object = &o;
        b2BodyDef def;
        def.type = type;
        def.position = toB2(o.position().xy());
        def.angle = o.rotation() * kDegToRad;
        def.userData.pointer = reinterpret_cast<uintptr_t>(h);
        h->body = world.CreateBody(&def);
        h->version = o.transformVersion();
        h->placed = false;  // wherever code puts it before the first step is not a glide
        hosts.push_back(h);
        return h;
    }

    // Both callers make sure that no collider uses the body any more (users is 0), so no fixture
    // or PhysicsShape is left pointing at this host.
    void destroyHost(PhysicsHost* h) {
        world.DestroyBody(h->body);
        hosts.erase(std::find(hosts.begin(), hosts.end(), h));
        releaseHost(h);
    }

    // Box2D settings of a rigid body, when they changed.
    void applySettings(PhysicsHost& h) {
        RigidBody2D& rb = *h.rigid;
        b2Body* b = h.body;
        b2BodyType type = bodyTypeOf(h);
        // Box2D drops a body's contacts and resets its mass when the type changes, hence the test
        // for a real change and the dirty flag. Each dropped contact goes through EndContact(), so
        // a pair that touches again at the next step is reported as a new collision.
        if (b->GetType() != type) {
            b->SetType(type);
            h.massDirty = true;
        }
        if (rb.gravityScale != h.gravityScale) {
            b->SetGravityScale(rb.gravityScale);
            h.gravityScale = rb.gravityScale;
        }
        if (rb.linearDrag != h.drag) {
            // A negative drag counts as 0, but h.drag keeps the raw value, so that the comparison
            // above does not find a change at each step.
            b->SetLinearDamping(std::max(0.0f, rb.linearDrag));
            h.drag = rb.linearDrag;
        }
        if (rb.freezeRotation != h.freeze) {
            b->SetFixedRotation(rb.freezeRotation);
            h.freeze = rb.freezeRotation;
            // SetFixedRotation() makes Box2D work out the mass from the fixtures again. Their
            // density is 0, so the mass asked for has to be put back.
            h.massDirty = true;
        }
        if (rb.bullet != h.bullet) {
            b->SetBullet(rb.bullet);
            h.bullet = rb.bullet;
        }
        if (rb.mass != h.mass) h.massDirty = true;
        if (h.massDirty) applyMass(h, log());
    }

    // ---- shapes ----
    void destroyFixtures(PhysicsShape& s) {
        if (s.fixtures.empty()) return;
        // Box2D calls EndContact() from within this call, and that reads the owner of the shape.
        // The fixtures must therefore go before releaseShape() clears it.
        for (b2Fixture* f : s.fixtures) s.host->body->DestroyFixture(f);  // ends its contacts
        s.fixtures.clear();
        s.host->massDirty = true;
    }

    void warn(PhysicsShape& s, const char* what) {
        // One message per registration: the flag is cleared only when the record returns to the
        // pool, so a collider that stays invalid while its other settings change does not fill the
        // log.
        if (s.warned) return;
        s.warned = true;
        const char* kind = "Collider2D";
        switch (s.owner->kind_) {
            case Collider2D::Kind::Circle:
                kind = "CircleCollider2D";
                break;
            case Collider2D::Kind::Edge:
                kind = "EdgeCollider2D";
                break;
            case Collider2D::Kind::Box:
                kind = "BoxCollider2D";
                break;
        }
        log().warning(std::string(kind) + " on " + s.owner->gameObject().path() + ": " + what);
    }

    // What the collider's fixtures should be built from now.
    void describe(const Collider2D& c, detail::ShapeKey& k) {
        const GameObject& o = c.gameObject();
        Vec2 ls = o.lossyScale();
        k.active = c.enabled && std::fabs(ls.x) > kMinScale && std::fabs(ls.y) > kMinScale;
        k.trigger = c.trigger_;
        k.scale = std::max(std::fabs(ls.x), std::fabs(ls.y));
        const Affine2& l = o.localToWorld();
        float rot = o.rotation() * kDegToRad;
        // The body carries the object's rotation itself, so building it into the shape as well
        // would turn the collider twice. An object turned by 90 degrees and scaled by (2, 1) has
        // the columns (0, 2) and (-1, 0); after the inverse rotation m is {2, 0, 0, 1}, the plain
        // scale.
        float cs = fmath::cos(rot), sn = fmath::sin(rot);
        // Undo the body's rotation: what remains is scale (and any shear from the parents).
        k.m[0] = cs * l.a + sn * l.b;
        k.m[1] = -sn * l.a + cs * l.b;
        k.m[2] = cs * l.c + sn * l.d;
        k.m[3] = -sn * l.c + cs * l.d;
        k.offset = c.offset;
        k.friction = c.friction;
        k.bounciness = c.bounciness;
        // The scratch key still holds the last collider's values. Fields that this kind does not
        // use must be cleared, or they would look like changes.
        k.a = k.b = 0;
        k.points.clear();
        switch (c.kind_) {
            case Collider2D::Kind::Circle:
                k.a = static_cast<const CircleCollider2D&>(c).radius;
                break;
            case Collider2D::Kind::Box: {
                Vec2 size = static_cast<const BoxCollider2D&>(c).size;
                k.a = size.x;
                k.b = size.y;
                break;
            }
            case Collider2D::Kind::Edge: {
                const auto& e = static_cast<const EdgeCollider2D&>(c);
                k.a = e.edgeRadius;
                k.points.assign(e.points.begin(), e.points.end());
                break;
            }
        }
    }

    // Applies the linear part only. The body's origin is the object's position, so a translation
    // here would count it twice.
    b2Vec2 toBody(const detail::ShapeKey& k, Vec2 p) const {
        return {k.m[0] * p.x + k.m[2] * p.y, k.m[1] * p.x + k.m[3] * p.y};
    }

    void createFixture(PhysicsShape& s, const b2Shape& shape) {
        const detail::ShapeKey& k = s.key;
        b2FixtureDef def;
        // CreateFixture() clones the shape, so callers may pass a local variable or an element of
        // the reused edges list.
        def.shape = &shape;
        def.density = 0;  // mass data is set by hand
        def.friction = std::max(0.0f, k.friction);
        def.restitution = std::clamp(k.bounciness, 0.0f, 1.0f);
        // The same threshold that contactRestitution() uses, so that its answer agrees with the
        // bounce Box2D gives.
        def.restitutionThreshold = kBounceThreshold;
        def.isSensor = k.trigger;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&s);
        s.fixtures.push_back(s.host->body->CreateFixture(&def));
    }

    // Fixtures the same in number and kind are changed in place, so contacts (and their
    // strike reports) survive a ring growing or a barrier pulsing.
    bool canReshape(const PhysicsShape& s, b2Shape::Type type, size_t count) const {
        // A different number of segments, another shape type or a switch between solid and trigger
        // calls for new fixtures. With no fixtures and a count of 0 the answer is true, and
        // place() is then not called at all.
        if (s.fixtures.size() != count) return false;
        for (const b2Fixture* f : s.fixtures)
            if (f->GetType() != type || f->IsSensor() != s.key.trigger) return false;
        return true;
    }

    template <class Shape>
    void place(PhysicsShape& s, size_t index, const Shape& shape, bool reshape) {
        if (!reshape) {
            createFixture(s, shape);
            return;
        }
        // Writing into the live shape leaves the fixture and its contacts in place, but the
        // broad-phase still has the old bounds. rebuild() sets resync for that, and the host is
        // refreshed before the world steps.
        b2Fixture* f = s.fixtures[index];
        *static_cast<Shape*>(f->GetShape()) = shape;
        // Applies to contacts made from now on; Box2D keeps the mixed friction in those that
        // already exist.
        f->SetFriction(std::max(0.0f, s.key.friction));
        f->SetRestitution(std::clamp(s.key.bounciness, 0.0f, 1.0f));
    }

    void rebuild(PhysicsShape& s) {
        const detail::ShapeKey& k = s.key;
        if (!k.active) {
            destroyFixtures(s);
            return;
        }
        switch (s.owner->kind_) {
            case Collider2D::Kind::Circle: {
                float r = k.a * k.scale;
                // The warning is only for a radius that is wrong in itself. When the scale makes
                // the product overflow or vanish, the collider just goes without fixtures, with no
                // message.
                if (!(r > 0) || !std::isfinite(r)) {
                    if (!(k.a > 0) || !std::isfinite(k.a)) warn(s, "radius must be positive");
                    destroyFixtures(s);
                    return;
                }
                b2CircleShape circle;
                circle.m_radius = r;
                circle.m_p = toBody(k, k.offset);
                bool reshape = canReshape(s, b2Shape::e_circle, 1);
                if (!reshape) destroyFixtures(s);
                place(s, 0, circle, reshape);
                break;
            }
            case Collider2D::Kind::Box: {
                if (!(k.a > 0) || !(k.b > 0) || !std::isfinite(k.a) || !std::isfinite(k.b)) {
                    warn(s, "size must be positive");
                    destroyFixtures(s);
                    return;
                }
                Vec2 h{k.a * 0.5f, k.b * 0.5f};
                // Corners go round the box, as widenThinBox() needs. A mirrored scale reverses
                // their direction, which does no harm because b2PolygonShape::Set() builds the
                // convex hull itself.
                b2Vec2 corners[4] = {
                    toBody(k, k.offset + Vec2{-h.x, -h.y}), toBody(k, k.offset + Vec2{h.x, -h.y}),
                    toBody(k, k.offset + Vec2{h.x, h.y}), toBody(k, k.offset + Vec2{-h.x, h.y})};
                if (!std::all_of(std::begin(corners), std::end(corners),
                                 [](const b2Vec2& c) { return c.IsValid(); })) {
                    warn(s, "size must be finite");
                    destroyFixtures(s);
                    return;
                }
                if (widenThinBox(corners)) warn(s, "thinner than the physics allows; made wider");
                // The cross product of two neighbouring sides is the area of the parallelogram.
                // Shear can make the sides parallel while both are long enough, a case that
                // widenThinBox() does not catch and from which no polygon can be built.
                float area = std::fabs(b2Cross(corners[1] - corners[0], corners[3] - corners[0]));
                if (!(area > 1e-8f)) {  // flattened by its parents' shear
                    destroyFixtures(s);
                    return;
                }
                b2PolygonShape box;
                box.Set(corners, 4);
                bool reshape = canReshape(s, b2Shape::e_polygon, 1);
                if (!reshape) destroyFixtures(s);
                place(s, 0, box, reshape);
                break;
            }
            case Collider2D::Kind::Edge: {
                if (k.points.size() < 2) {
                    warn(s, "needs at least two points");
                    destroyFixtures(s);
                    return;
                }
                float radius = k.a > 0 ? k.a * k.scale : b2_polygonRadius;
                edges.clear();
                // n points give at most n - 1 separate segments: five points of which two
                // neighbours coincide give three. Each becomes a fixture of its own, and the
                // Touching count makes them one collision per pair of objects.
                for (size_t i = 0; i + 1 < k.points.size(); ++i) {
                    b2Vec2 v1 = toBody(k, k.points[i] + k.offset);
                    b2Vec2 v2 = toBody(k, k.points[i + 1] + k.offset);
                    if (!v1.IsValid() || !v2.IsValid()) {
                        warn(s, "points must be finite");
                        // One bad point costs the whole collider, not just its segment: with edges
                        // empty, canReshape() fails for any fixtures there are, they are destroyed
                        // and none are placed.
                        edges.clear();
                        break;
                    }
                    // This is a squared length, so segments shorter than 1e-5 are left out.
                    if ((v2 - v1).LengthSquared() < 1e-10f) continue;  // no direction
                    b2EdgeShape edge;
                    edge.SetTwoSided(v1, v2);
                    edge.m_radius = radius;
                    edges.push_back(edge);
                }
                bool reshape = canReshape(s, b2Shape::e_edge, edges.size());
                if (!reshape) destroyFixtures(s);
                for (size_t i = 0; i < edges.size(); ++i) place(s, i, edges[i], reshape);
                break;
            }
        }
        // Makes syncRigid() or syncFollower() call SetTransform() later in this step, which
        // recomputes the bounds of the shapes. The early returns above need no refresh, as they
        // leave no fixtures behind.
        s.host->resync = true;
        s.host->massDirty = true;
    }

    void syncShape(PhysicsShape& s) {
        describe(*s.owner, scratchKey);
        // The comparison is with the key last built, not with the last step. Slow growth therefore
        // adds up until it passes the tolerance and causes a rebuild, instead of being missed for
        // ever.
        if (s.keyValid && scratchKey.sameAs(s.key)) return;
        s.key.active = scratchKey.active;
        s.key.trigger = scratchKey.trigger;
        std::copy(std::begin(scratchKey.m), std::end(scratchKey.m), s.key.m);
        s.key.scale = scratchKey.scale;
        s.key.offset = scratchKey.offset;
        s.key.a = scratchKey.a;
        s.key.b = scratchKey.b;
        // assign() reuses the storage of the old points, so an edge collider that changes at each
        // step does not allocate each time.
        s.key.points.assign(scratchKey.points.begin(), scratchKey.points.end());
        s.key.friction = scratchKey.friction;
        s.key.bounciness = scratchKey.bounciness;
        // Set even if rebuild() turns the settings down: a box of size 0 is not tried again until
        // one of its settings changes.
        s.keyValid = true;
        rebuild(s);
    }

    // ---- bodies ----
    void syncRigid(PhysicsHost& h) {
        // Comes first because a change of type or mass has to be in place before the step. The
        // shapes were synced earlier in step(), so their massDirty and resync marks are seen here.
        applySettings(h);
        b2Body* b = h.body;
        GameObject& o = *h.object;
        if (o.transformVersion() != h.version || h.resync) {
            // Moved by code (or reshaped): teleport, keeping the velocity.
            b->SetTransform(toB2(o.position().xy()), o.rotation() * kDegToRad);
            h.version = o.transformVersion();
            h.resync = false;
        }
        // Taken after a possible teleport, so that writeBack() sees only what the step itself
        // moved.
        h.before = b->GetPosition();
        h.beforeAngle = b->GetAngle();
    }

    // A body-less object's body glides to where its object is now at the speed the object
    // moved, so that what it hits is pushed right, and ends exactly there. Code usually moves
    // objects once a frame, across several steps: the glide takes as many steps as went by
    // since the object last moved (at most a frame's worth). Jumps too large to sweep are
    // teleports.
    void syncFollower(PhysicsHost& h, float dt) {
        b2Body* b = h.body;
        GameObject& o = *h.object;
        uint32_t v = o.transformVersion();
        if (v != h.version || !h.placed) {
            const Time& time = owner.engine_->time();
            float frame = time.unscaledDeltaTime() * time.timeScale();
            // Steps in one frame of game time, rounded up and at least 1. A frame of 1/60 s with
            // steps of 1/120 s gives 2; the 1e-3 keeps a quotient such as 2.0001 from counting as
            // 3.
            int perFrame = std::max(1, static_cast<int>(std::ceil(frame / dt - 1e-3f)));
            // An object moved at each step has idleSteps 0 and glides for one step. Moved once per
            // frame of two steps, it has rested for one step and glides for two. After a rest of
            // 100 steps the limit perFrame holds it to two as well, so the body does not lag
            // behind.
            int steps = std::clamp(h.idleSteps + 1, 1, perFrame);
            h.idleSteps = 0;
            h.version = v;
            h.target = toB2(o.position().xy());
            h.targetAngle = o.rotation() * kDegToRad;
            float span = static_cast<float>(steps) * dt;
            // Starts from where the body is, not from the last target, so a move in the middle of
            // a glide simply bends it. A distance of 0.2 over two steps of 0.01 s gives a speed of
            // 10.
            b2Vec2 velocity = (1.0f / span) * (h.target - b->GetPosition());
            // remainder() picks the shorter way round: from 350 to 10 degrees the difference of
            // -340 becomes a turn of +20.
            float spin = std::remainder(h.targetAngle - b->GetAngle(), 2 * kPi) / span;
            // Box2D cuts the movement of a body in one step to these limits, so a faster glide
            // would not arrive. The first placement jumps too, whatever the distance.
            if (!h.placed || (dt * dt) * velocity.LengthSquared() > b2_maxTranslationSquared ||
                dt * std::fabs(spin) > b2_maxRotation) {
                b->SetTransform(h.target, h.targetAngle);
                // A jump must not leave a speed behind: a kinematic body would drift on with it
                // and push what it touches.
                b->SetLinearVelocity(b2Vec2(0, 0));
                b->SetAngularVelocity(0);
                h.placed = true;
                h.stepsLeft = 0;
                h.resync = false;
                return;
            }
            h.stepsLeft = steps;
            b->SetLinearVelocity(velocity);
            b->SetAngularVelocity(spin);
        } else {
            ++h.idleSteps;
        }
        // Setting the transform the body already has moves nothing, but it refreshes the
        // broad-phase bounds after a change of shape without disturbing the glide.
        if (h.resync) b->SetTransform(b->GetPosition(), b->GetAngle());
        h.resync = false;
        // Recomputed from the actual position, so that rounding from the earlier steps of the
        // glide does not add up.
        if (h.stepsLeft == 1) {  // the last step goes exactly the rest of the way
            b->SetLinearVelocity((1.0f / dt) * (h.target - b->GetPosition()));
            b->SetAngularVelocity(std::remainder(h.targetAngle - b->GetAngle(), 2 * kPi) / dt);
        }
    }

    void settleFollower(PhysicsHost& h) {
        // Runs after the step, counting it off. Once the count reaches 0 the body must be stopped,
        // because a kinematic body keeps its velocity and would run past the target.
        if (h.stepsLeft == 0 || --h.stepsLeft > 0) return;
        b2Body* b = h.body;
        b->SetLinearVelocity(b2Vec2(0, 0));
        b->SetAngularVelocity(0);
        // Also brings the angle back to the object's own range: a glide from 350 to 10 degrees
        // ends at 370, the same direction but a different number, from which the next difference
        // would be taken.
        if (b->GetPosition() != h.target || b->GetAngle() != h.targetAngle)
            b->SetTransform(h.target, h.targetAngle);
    }

    void writeBack(PhysicsHost& h) {
        b2Body* b = h.body;
        GameObject& o = *h.object;
        b2Vec2 p = b->GetPosition();
        // An object that the step left alone is not written to, so its transform version stays as
        // it is. The z of a moved object is kept, since physics knows only x and y.
        bool moved = p != h.before;
        bool turned = !h.rigid->freezeRotation && b->GetAngle() != h.beforeAngle;
        if (moved) o.setPosition(Vec3{p.x, p.y, o.position().z});
        if (turned) o.setRotation(b->GetAngle() * kRadToDeg);
        // Read after the writes above, which may have raised the version. Otherwise the next
        // syncRigid() would take the physics' own result for a move by code and teleport the body.
        h.version = o.transformVersion();
    }

    // ---- contacts (inside Box2D: only record) ----
    Touching* findTouching(const GameObject* a, const GameObject* b) {
        // Entries are stored in this order, so one comparison finds the pair whichever way round
        // Box2D names the fixtures. std::less is defined for unrelated pointers, where a plain <
        // is not.
        if (std::less<>()(b, a)) std::swap(a, b);
        for (Touching& t : touching)
            if (t.a == a && t.b == b) return &t;
        return nullptr;
    }

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        // Triggers do not go through contacts; findOverlaps() looks for them after the step.
        if (fa->IsSensor() || fb->IsSensor()) return;
        Collider2D* ca = shapeOf(fa)->owner;
        Collider2D* cb = shapeOf(fb)->owner;
        const GameObject* oa = &ca->gameObject();
        const GameObject* ob = &cb->gameObject();
        if (Touching* t = findTouching(oa, ob)) {
            ++t->count;  // another segment of the same pair: the strike is already reported
            return;
        }
        touching.push_back({std::min(oa, ob, std::less<>()), std::max(oa, ob, std::less<>()), 1});

        // The normal points from fixture A to fixture B, which matches the order of ca and cb in
        // the event.
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        Event e{EventKind::Collision, false, false, ca, cb, fromB2(wm.normal), {}, 0, {}};
        e.pointCount = std::min(contact->GetManifold()->pointCount, 2);
        for (int i = 0; i < e.pointCount; ++i) e.points[i] = fromB2(wm.points[i]);
        // Without contact points, body A's position stands in, so points[0] always has a value
        // while pointCount still says 0.
        b2Vec2 at = e.pointCount > 0 ? wm.points[0] : fa->GetBody()->GetPosition();
        if (e.pointCount == 0) e.points[0] = fromB2(at);
        // Read before the solver answers this contact, so it is the speed of the strike and not of
        // the rebound. With a moving at (3, 0) and b at rest it is (3, 0).
        e.relative = fromB2(fa->GetBody()->GetLinearVelocityFromWorldPoint(at) -
                            fb->GetBody()->GetLinearVelocityFromWorldPoint(at));
        events.push_back(e);
    }

    void EndContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (fa->IsSensor() || fb->IsSensor()) return;
        Touching* t =
            findTouching(&shapeOf(fa)->owner->gameObject(), &shapeOf(fb)->owner->gameObject());
        // The pair is forgotten only when its last contact ends; touching after that is a new
        // collision. No event is made for the end. The entry is overwritten by the last one, as
        // the order of this list does not matter.
        if (!t || --t->count > 0) return;
        *t = touching.back();
        touching.pop_back();
    }

    // ---- triggers ----
    bool ReportFixture(b2Fixture* other) override {
        // Called by QueryAABB() for each fixture whose bounds meet those of the trigger. Returning
        // true goes on with the query, so each way out returns it.
        PhysicsShape* o = shapeOf(other);
        PhysicsShape* self = querySelf;
        // Colliders of the same object share a host and do not trigger each other. The next test
        // drops pairs in which neither object has a registered RigidBody2D.
        if (o == self || o->host == self->host) return true;
        if (!self->host->rigid && !o->host->rigid) return true;
        // The broad-phase works with enlarged boxes, so a reported fixture may only be near. This
        // tests the real shapes.
        if (!b2TestOverlap(queryFixture->GetShape(), 0, other->GetShape(), 0,
                           queryFixture->GetBody()->GetTransform(),
                           other->GetBody()->GetTransform()))
            return true;
        // The lower serial goes first, so two triggers that find each other produce two equal
        // pairs, and findOverlaps() can drop one of them.
        if (self->serial < o->serial)
            nextOverlaps.push_back({self->serial, o->serial, self->owner, o->owner});
        else
            nextOverlaps.push_back({o->serial, self->serial, o->owner, self->owner});
        return true;
    }

    void findOverlaps() {
        nextOverlaps.clear();
        for (PhysicsShape* s : shapes) {
            if (!s->key.trigger) continue;
            querySelf = s;
            for (b2Fixture* f : s->fixtures) {
                queryFixture = f;
                // Child 0 is the only one, since circles, polygons and single edges each have one
                // child.
                world.QueryAABB(this, f->GetAABB(0));
            }
        }
        querySelf = nullptr;
        queryFixture = nullptr;
        std::sort(nextOverlaps.begin(), nextOverlaps.end());
        nextOverlaps.erase(std::unique(nextOverlaps.begin(), nextOverlaps.end()),
                           nextOverlaps.end());

        // Both lists are sorted: walk them together.
        size_t i = 0, j = 0;
        // A pair in only one of the lists has ended or begun; one in both makes no event. With old
        // pairs (1,2) and (1,5) and new pairs (1,2) and (3,4), the walk passes over (1,2), queues
        // an exit for (1,5) and then an enter for (3,4).
        while (i < overlaps.size() || j < nextOverlaps.size()) {
            if (j == nextOverlaps.size() ||
                (i < overlaps.size() && overlaps[i] < nextOverlaps[j])) {
                queueTrigger(EventKind::TriggerExit, overlaps[i++], nullptr);
            } else if (i == overlaps.size() || nextOverlaps[j] < overlaps[i]) {
                queueTrigger(EventKind::TriggerEnter, nextOverlaps[j++], nullptr);
            } else {
                ++i;
                ++j;
            }
        }
        overlaps.swap(nextOverlaps);
    }

    // gone is the collider being removed, whose side is then skipped in deliver(). findOverlaps()
    // passes null, so both sides hear of the event.
    void queueTrigger(EventKind kind, const Pair& p, const Collider2D* gone) {
        Event e{kind, p.a == gone, p.b == gone, p.a, p.b, {}, {}, 0, {}};
        events.push_back(e);
    }

    // ---- dispatch ----
    static bool listening(const GameObject& o) { return !o.isDestroyed() && o.activeInHierarchy(); }

    void deliver(const Event& e, bool sideA) {
        if (sideA ? e.skipA : e.skipB) return;
        GameObject& self = (sideA ? e.a : e.b)->gameObject();
        GameObject& other = (sideA ? e.b : e.a)->gameObject();
        // Tested at delivery, because an earlier hook may have destroyed or deactivated either
        // object since the event was queued. The receiver must be active; the other one only has
        // to exist.
        if (!listening(self) || other.isDestroyed()) return;
        const auto& list = self.components();
        // Index loops: a hook may add components.
        switch (e.kind) {
            case EventKind::Collision: {
                Collision c;
                c.other = &other;
                // Each side gets the normal pointing from itself towards the other, and its own
                // velocity relative to the other.
                c.normal = sideA ? e.normal : -e.normal;
                c.relativeVelocity = sideA ? e.relative : -e.relative;
                c.pointCount = e.pointCount;
                c.points[0] = e.points[0];
                c.points[1] = e.points[1];
                c.point = e.points[0];
                for (size_t i = 0; i < list.size(); ++i) list[i]->onCollisionEnter(c);
                break;
            }
            case EventKind::TriggerEnter:
                for (size_t i = 0; i < list.size(); ++i) list[i]->onTriggerEnter(other);
                break;
            case EventKind::TriggerExit:
                for (size_t i = 0; i < list.size(); ++i) list[i]->onTriggerExit(other);
                break;
        }
    }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(&engine), impl_(std::make_unique<Impl>(*this, gravity_)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs in order to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vec2 g) {
    gravity_ = g;
    impl_->world.SetGravity(toB2(g));
}

size_t PhysicsWorld::bodyCount() const { return static_cast<size_t>(impl_->world.GetBodyCount()); }

// Walks Box2D's own body list, so the hash depends on the order in which bodies were made as well
// as on their state. Two runs only agree if they create them in the same order.
void PhysicsWorld::hashState(StateHash& hash) const {
    hash.add(static_cast<int32_t>(impl_->world.GetBodyCount()));
    for (const b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext()) {
        const b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
        hash.add(p.x);
        hash.add(p.y);
        hash.add(b->GetAngle());
        hash.add(v.x);
        hash.add(v.y);
        hash.add(b->GetAngularVelocity());
    }
}

void PhysicsWorld::step(float dt) {
    // Refuses zero, negative and NaN steps, which the divisions by dt in syncFollower() could not
    // take.
    if (!(dt > 0)) return;
    Impl& m = *impl_;
    // Shapes go before hosts, because a rebuild sets the resync and massDirty marks that the host
    // sync acts on. No hook runs inside this function: it queues events, and dispatchEvents()
    // hands them out.
    for (PhysicsShape* s : m.shapes) m.syncShape(*s);
    for (PhysicsHost* h : m.hosts) {
        if (h->rigid)
            m.syncRigid(*h);
        else
            m.syncFollower(*h, dt);
    }
    m.world.Step(dt, kVelocityIterations, kPositionIterations);
    for (PhysicsHost* h : m.hosts) {
        if (h->rigid)
            m.writeBack(*h);
        else
            m.settleFollower(*h);
    }
    // Comes after the followers have settled, so that triggers are tested at the final places of
    // this step.
    m.findOverlaps();
}

void PhysicsWorld::dispatchEvents() {
    Impl& m = *impl_;
    if (m.dispatching) return;  // a hook made more: the running loop takes them
    m.dispatching = true;
    // The destructor does the clean-up on any way out. If a hook throws, the remaining events are
    // dropped and dispatching is cleared; left set, it would make each later call return at once.
    struct Done {
        Impl& m;
        ~Done() {
            m.events.clear();
            m.dispatching = false;
        }
    } done{m};
    // The size is read again on each round, so events queued by hooks are delivered in this same
    // loop.
    for (size_t i = 0; i < m.events.size(); ++i) {
        Impl::Event e = m.events[i];  // copy: a hook may queue more
        m.deliver(e, true);
        m.deliver(e, false);
    }
}

void PhysicsWorld::addBody(RigidBody2D& rb) {
    if (rb.host_) return;
    Impl& m = *impl_;
    GameObject& o = rb.gameObject();
    PhysicsHost* h = m.findHost(o);
    if (!h) {
        h = m.createHost(o, rb.kinematic_ ? b2_kinematicBody : b2_dynamicBody);
    } else {
        // The object's colliders were riding a body-less body: it becomes the rigid body.
        h->body->SetTransform(toB2(o.position().xy()), o.rotation() * kDegToRad);
        h->version = o.transformVersion();
        // Drops a glide under way. Left in place, its count would still be there if the host went
        // back to following.
        h->stepsLeft = 0;
    }
    h->rigid = &rb;
    rb.host_ = h;
    rb.world_ = this;
    // Force every setting through once.
    h->gravityScale = rb.gravityScale + 1;
    h->drag = rb.linearDrag + 1;
    h->freeze = !rb.freezeRotation;
    h->bullet = !rb.bullet;
    h->massDirty = true;
    m.applySettings(*h);
    // Must follow applySettings(), since Box2D zeroes the spin when the fixed-rotation flag
    // changes. It also replaces any velocity left over from a glide.
    h->body->SetLinearVelocity(toB2(rb.velocity_));
    h->body->SetAngularVelocity(rb.angularVelocity_ * kDegToRad);
}

void PhysicsWorld::removeBody(RigidBody2D& rb) {
    PhysicsHost* h = rb.host_;
    if (!h) return;
    Impl& m = *impl_;
    // Saved in the component, where velocity() reads it while there is no host and addBody() picks
    // it up again: a body disabled at speed (4, 0) goes on at (4, 0) when enabled.
    rb.velocity_ = fromB2(h->body->GetLinearVelocity());
    rb.angularVelocity_ = h->body->GetAngularVelocity() * kRadToDeg;
    rb.host_ = nullptr;
    h->rigid = nullptr;
    if (h->users == 0) {
        m.destroyHost(h);
        return;
    }
    // Colliders stay: the body goes back to following its object.
    h->body->SetType(b2_kinematicBody);
    h->body->SetLinearVelocity(b2Vec2(0, 0));
    h->body->SetAngularVelocity(0);
    h->version = h->object->transformVersion();
    // The next syncFollower() then jumps to the object's place instead of gliding there.
    h->placed = false;
    h->stepsLeft = 0;
}

void PhysicsWorld::addCollider(Collider2D& c) {
    if (c.shape_) return;
    Impl& m = *impl_;
    GameObject& o = c.gameObject();
    PhysicsShape* s = m.acquireShape();
    s->owner = &c;
    s->serial = ++m.nextSerial;
    s->host = m.findHost(o);
    // A collider may come before its object's RigidBody2D: it gets a kinematic host now, and
    // addBody() turns that same host into the rigid one later.
    if (!s->host) s->host = m.createHost(o, b2_kinematicBody);
    ++s->host->users;
    c.shape_ = s;
    c.world_ = this;
    m.shapes.push_back(s);  // fixtures are built at the next step
}

void PhysicsWorld::removeCollider(Collider2D& c, bool quiet) {
    PhysicsShape* s = c.shape_;
    if (!s) return;
    Impl& m = *impl_;
    m.destroyFixtures(*s);
    PhysicsHost* h = s->host;
    // A rigid body keeps its host without any collider, so the host goes only when both uses have
    // ended.
    if (--h->users == 0 && !h->rigid) m.destroyHost(h);
    m.shapes.erase(std::find(m.shapes.begin(), m.shapes.end(), s));

    // Overlaps it was part of end now; the other side hears of it unless the scene is going.
    for (const Impl::Pair& p : m.overlaps)
        if (!quiet && (p.a == &c || p.b == &c)) m.queueTrigger(Impl::EventKind::TriggerExit, p, &c);
    // Otherwise findOverlaps() would miss these pairs after the next step and queue a second exit,
    // with a pointer to a collider that may be gone.
    std::erase_if(m.overlaps, [&](const Impl::Pair& p) { return p.a == &c || p.b == &c; });
    if (quiet)
        std::erase_if(m.events, [&](const Impl::Event& e) { return e.a == &c || e.b == &c; });

    m.releaseShape(s);
    // Cleared before the dispatch below, so that a hook which removes this collider again finds
    // nothing to do.
    c.shape_ = nullptr;
    // Right away, while both objects surely exist (this may be the end-of-frame destruction).
    if (!quiet && !m.events.empty()) dispatchEvents();
}

// ---------------------------------------------------------------------------------------------

float contactRestitution(const Collider2D& a, const Collider2D& b, float approachSpeed) {
    // At or below the threshold there is no bounce. Above it Box2D's rule takes the larger of the
    // two values: 0.3 against 0.8 gives 0.8.
    if (!(approachSpeed > kBounceThreshold)) return 0;
    return b2MixRestitution(std::clamp(a.bounciness, 0.0f, 1.0f),
                            std::clamp(b.bounciness, 0.0f, 1.0f));
}

// Takes the velocities through the accessors, so a copy of a moving body starts with its present
// speed rather than the last one stored. host_ and world_ are left out: the copy has to be
// registered by its own onEnable().
RigidBody2D::RigidBody2D(const RigidBody2D& o)
    : Component(o),
      mass(o.mass),
      gravityScale(o.gravityScale),
      linearDrag(o.linearDrag),
      freezeRotation(o.freezeRotation),
      bullet(o.bullet),
      kinematic_(o.kinematic_),
      velocity_(o.velocity()),
      angularVelocity_(o.angularVelocity()) {}

// onDisable() or onDestroy() may have removed the body already; removeBody() does nothing once
// host_ is null.
RigidBody2D::~RigidBody2D() {
    if (world_) world_->removeBody(*this);
}

void RigidBody2D::onEnable() { engine().physics().addBody(*this); }
void RigidBody2D::onDisable() {
    if (world_) world_->removeBody(*this);
}
void RigidBody2D::onDestroy() {
    if (world_) world_->removeBody(*this);
}

void RigidBody2D::setKinematic(bool kinematic) {
    kinematic_ = kinematic;
    if (kinematic) {
        velocity_ = {};
        angularVelocity_ = 0;
    }
    if (!host_) return;
    b2Body* b = host_->body;
    if (kinematic) {
        b->SetLinearVelocity(b2Vec2(0, 0));
        b->SetAngularVelocity(0);
    }
    // Switches the Box2D type at once instead of waiting for syncRigid() at the next step.
    world_->impl_->applySettings(*host_);
}

Vec2 RigidBody2D::velocity() const {
    return host_ ? fromB2(host_->body->GetLinearVelocity()) : velocity_;
}

// Stored as well as passed on, so a velocity set before the body is registered takes effect in
// addBody().
void RigidBody2D::setVelocity(Vec2 v) {
    velocity_ = v;
    if (host_) host_->body->SetLinearVelocity(toB2(v));
}

float RigidBody2D::angularVelocity() const {
    return host_ ? host_->body->GetAngularVelocity() * kRadToDeg : angularVelocity_;
}

void RigidBody2D::setAngularVelocity(float degreesPerSecond) {
    angularVelocity_ = degreesPerSecond;
    if (host_) host_->body->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void RigidBody2D::addImpulse(Vec2 impulse) {
    // The change of velocity is the impulse divided by the mass, so an impulse of 6 on a mass of 2
    // adds 3. Without a positive mass there is nothing sensible to divide by, and a kinematic body
    // ignores pushes.
    if (kinematic_ || !(mass > 0)) return;
    setVelocity(velocity() + impulse / mass);
}

// ---------------------------------------------------------------------------------------------

Collider2D::Collider2D(const Collider2D& o)
    : Component(o),
      offset(o.offset),
      bounciness(o.bounciness),
      friction(o.friction),
      kind_(o.kind_),
      trigger_(o.trigger_) {}

Collider2D::~Collider2D() {
    // Quiet, because hooks must not run from a destructor that is taking the collider apart.
    // Events that still name this collider are thrown away with it.
    if (world_) world_->removeCollider(*this, true);
}

void Collider2D::onEnable() { engine().physics().addCollider(*this); }

void Collider2D::onDisable() {
    // Not quiet: objects whose triggers it overlapped get their onTriggerExit() now, from within
    // this call, unless a dispatch is already running and takes the events over.
    if (world_) world_->removeCollider(*this, false);
}

void Collider2D::onDestroy() {
    // Still registered here only when the scene is torn down (destruction disables first).
    if (world_) world_->removeCollider(*this, true);
}

RigidBody2D* Collider2D::attachedBody() const { return gameObject().getComponent<RigidBody2D>(); }

float CircleCollider2D::worldRadius() const {
    // The same rule as the fixture built in rebuild(), the larger scale component without its
    // sign: radius 0.5 at scale (2, -3) gives 1.5.
    Vec2 s = gameObject().lossyScale();
    return radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

Vec2 CircleCollider2D::worldCenter() const { return gameObject().localToWorld().apply(offset); }

}  // namespace platform
