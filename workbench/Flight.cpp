/*
 * Predicts how a throw ends by stepping a private physics world until the ball reaches the ring's
 * trigger, comes back to its station, falls below it, or runs out of time. setScenery rebuilds the
 * walls, guards and obstacles, and comes first; many calls of fly can then follow on the same
 * scenery. Each flight makes a new ball and puts the movers back to their starting places, so
 * nothing carries over from the flight before. Movers are driven by velocity from step to step,
 * while the trigger and the station are plain distance tests, not bodies.
 */
#include "workbench/Flight.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "game/targets/GuardArc.h"
#include "platform/physics.h"

namespace ringshot::bot {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Degrees to radians, by multiplying; the constant of this name in Novice.cpp is the reciprocal.
constexpr double kDeg = kPi / 180.0;

// Kept in each body's user data, so that the contact listener can tell what the ball met. The ball
// sets none and so reads as kNone.
enum Kind : uintptr_t { kNone = 0, kWall = 1, kGuard = 2, kObstacle = 3 };

b2Vec2 v2(P2 p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// A frictionless fixture that bounces as the game's colliders do.
b2FixtureDef bouncing(const b2Shape* shape, double bounciness) {
    // Box2D uses the larger restitution of two touching fixtures, so the bouncier of ball and
    // surface decides. The definition only points at the shape; CreateFixture clones it, which
    // lets callers pass a local one.
    b2FixtureDef fd;
    fd.shape = shape;
    fd.friction = 0;
    fd.restitution = static_cast<float>(bounciness);
    fd.restitutionThreshold = platform::kBounceThreshold;
    return fd;
}

}  // namespace

// Linear between whole frames: 1.25 gives three quarters of centre[1] and one quarter of
// centre[2]. Frames outside the list hold its first or last entry, and an empty list gives the
// origin.
P2 Motion::centreAt(double frame) const {
    if (centre.empty()) return {};
    if (frame <= 0) return centre.front();
    auto i = static_cast<size_t>(frame);
    if (i + 1 >= centre.size()) return centre.back();
    double f = frame - static_cast<double>(i);
    return centre[i] + (centre[i + 1] - centre[i]) * f;
}

// By similar triangles: station (0, 1), target (2, 5) and above 2 give x = 2 * 2 / 4 = 1 and y =
// 3. A target level with the station would divide by zero, so the bar then keeps its own centre.
P2 Motion::obstacleAt(const Bar& b, P2 station, double frame) const {
    if (!b.follows) return b.centre;
    P2 t = centreAt(frame);
    if (std::fabs(t.y - station.y) < 1e-6) return b.centre;
    return {(t.x - station.x) * b.above / (t.y - station.y) + station.x, station.y + b.above};
}

// Whether the ball touched a guard on its way.
struct FlightModel::Listener : b2ContactListener {
    b2Body* ball = nullptr;
    bool struckGuard = false;

    void reset(b2Body* b) {
        ball = b;
        struckGuard = false;
    }
    void BeginContact(b2Contact* c) override {
        b2Body* a = c->GetFixtureA()->GetBody();
        b2Body* b = c->GetFixtureB()->GetBody();
        // Box2D may report the pair in either order; o is whichever body is not the ball, or null
        // when the ball has no part in it.
        b2Body* o = a == ball ? b : b == ball ? a : nullptr;
        if (o && static_cast<Kind>(o->GetUserData().pointer) == kGuard) struckGuard = true;
    }
};

FlightModel::FlightModel(const Rules& rules)
    : rules_(rules),
      world_(std::make_unique<b2World>(v2(rules.gravity))),
      listener_(std::make_unique<Listener>()) {
    world_->SetAllowSleeping(false);
    world_->SetContactListener(listener_.get());
}

FlightModel::~FlightModel() {
    // Members die in reverse order of declaration, which would take the listener before the world
    // that still points to it.
    world_.reset();  // the bodies go with it
}

void FlightModel::setScenery(const Scenery& s) {
    scenery_ = s;
    if (ball_) world_->DestroyBody(ball_);
    // Cleared so that the next fly does not destroy the same body twice.
    ball_ = nullptr;
    if (walls_) world_->DestroyBody(walls_);
    for (b2Body* b : guardBodies_) world_->DestroyBody(b);
    for (b2Body* b : barrierBodies_) world_->DestroyBody(b);
    guardBodies_.clear();
    guardOffsets_.clear();
    barrierBodies_.clear();

    b2BodyDef wd;
    wd.type = b2_staticBody;
    wd.userData.pointer = kWall;
    walls_ = world_->CreateBody(&wd);
    for (int side : {-1, 1}) {
        b2EdgeShape e;
        float x = static_cast<float>(side * s.wallX);
        e.SetTwoSided({x, static_cast<float>(s.wallY - 40)}, {x, static_cast<float>(s.wallY + 40)});
        const b2FixtureDef fd = bouncing(&e, rules_.wallBounce);
        walls_->CreateFixture(&fd);
    }

    // Every guard but the open one, each an arc of edges around the ring's centre.
    const int n = s.guards;
    const double span = n > 0 ? 360.0 / n : 0;
    // With 3 guards and number 1 selected, the bodies stand at offsets 0 and 240 degrees. A
    // selected of -1 leaves no gap.
    for (int k = 0; k < n; ++k) {
        if (k == s.selected) continue;
        b2BodyDef gd;
        gd.type = b2_kinematicBody;
        gd.userData.pointer = kGuard;
        b2Body* body = world_->CreateBody(&gd);
        const std::vector<platform::Vec2> arc =
            guardArc(n, static_cast<float>(rules_.guardRadius), static_cast<float>(rules_.guardGap),
                     rules_.guardSegments);
        for (size_t i = 0; i + 1 < arc.size(); ++i) {
            b2EdgeShape e;
            e.SetTwoSided({arc[i].x, arc[i].y}, {arc[i + 1].x, arc[i + 1].y});
            // An edge has next to no thickness of its own; this radius gives it half the guard's
            // on either side.
            e.m_radius = static_cast<float>(rules_.guardThickness / 2);
            const b2FixtureDef fd = bouncing(&e, rules_.guardBounce);
            body->CreateFixture(&fd);
        }
        guardBodies_.push_back(body);
        guardOffsets_.push_back(span * k);
    }

    for (const Motion::Bar& bar : s.motion.obstacles) {
        // poseMovers skips bars by this same test. The two must agree, or its running index would
        // pair bars with the wrong bodies.
        if (!(bar.width > 0) || !(bar.height > 0)) continue;
        b2BodyDef bd;
        bd.type = b2_kinematicBody;
        bd.userData.pointer = kObstacle;
        b2Body* body = world_->CreateBody(&bd);
        b2PolygonShape box;
        box.SetAsBox(static_cast<float>(bar.width / 2), static_cast<float>(bar.height / 2));
        b2CircleShape disc;
        disc.m_radius = static_cast<float>(bar.width / 2);
        const auto kind = static_cast<size_t>(bar.kind);
        const b2FixtureDef fd =
            bouncing(bar.round ? static_cast<const b2Shape*>(&disc) : &box,
                     kind < rules_.obstacleBounce.size() ? rules_.obstacleBounce[kind] : 0.0);
        body->CreateFixture(&fd);
        barrierBodies_.push_back(body);
    }
}

// Puts the moving things where they are at `frame` (teleport) and gives them the speed that
// takes them to where they are `dt` seconds later.
void FlightModel::poseMovers(double frame, double dt, bool teleport) {
    const Motion& m = scenery_.motion;
    // dt is in seconds and frames last frameTime, so a step of half a frame time moves on by 0.5.
    const double next = frame + dt / m.frameTime;
    P2 c0 = m.centreAt(frame), c1 = m.centreAt(next);
    double r0 = m.rotationAt(frame), r1 = m.rotationAt(next);
    b2Vec2 vel = v2((c1 - c0) * (1.0 / dt));
    float spin = static_cast<float>((r1 - r0) * kDeg / dt);
    for (size_t i = 0; i < guardBodies_.size(); ++i) {
        b2Body* b = guardBodies_[i];
        if (teleport) b->SetTransform(v2(c0), static_cast<float>((r0 + guardOffsets_[i]) * kDeg));
        b->SetLinearVelocity(vel);
        b->SetAngularVelocity(spin);
    }
    size_t bi = 0;
    for (const Motion::Bar& bar : m.obstacles) {
        if (!(bar.width > 0) || !(bar.height > 0)) continue;
        b2Body* b = barrierBodies_[bi++];
        P2 p0 = m.obstacleAt(bar, scenery_.station, frame);
        P2 p1 = m.obstacleAt(bar, scenery_.station, next);
        if (teleport) b->SetTransform(v2(p0), static_cast<float>(bar.angle * kDeg));
        b->SetLinearVelocity(v2((p1 - p0) * (1.0 / dt)));
    }
}

Outcome FlightModel::fly(P2 start, P2 velocity, int releaseFrame, double maxSeconds) {
    if (ball_) world_->DestroyBody(ball_);
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.position = v2(start);
    bd.linearVelocity = v2(velocity);
    bd.bullet = true;
    bd.fixedRotation = true;
    bd.gravityScale = static_cast<float>(rules_.ballGravityScale);
    bd.linearDamping = static_cast<float>(std::max(0.0, rules_.ballDrag));
    ball_ = world_->CreateBody(&bd);
    b2CircleShape circle;
    circle.m_radius = static_cast<float>(rules_.ballRadius);
    b2FixtureDef fd = bouncing(&circle, std::clamp(rules_.ballBounce, 0.0, 1.0));
    fd.density = 0;
    ball_->CreateFixture(&fd);
    // With density 0 the shape brings no mass, so it is set by hand. The inertia has no effect, as
    // rotation is fixed.
    b2MassData md;
    md.mass = rules_.throwing.mass > 0 ? rules_.throwing.mass : 1;
    md.center.SetZero();
    md.I = 0.1f * md.mass;
    ball_->SetMassData(&md);
    listener_->reset(ball_);

    const Motion& m = scenery_.motion;
    const double dt = rules_.physicsStep;
    const double ft = m.frameTime;
    const double rb = rules_.ballRadius, rt = rules_.triggerRadius;
    const double lossY = scenery_.station.y - rt - 2 * rb;
    // The physics of the frame after the release moves the guards from where they were drawn
    // the frame before it: they follow their drawing one frame behind.
    const double frame0 = releaseFrame - 1;
    // A ball that starts clear of the station counts as having left it, so touching the station at
    // any later step is a miss.
    bool leftStation = length(start - scenery_.station) >= rb + rt;
    bool rose = false;
    Outcome out;
    poseMovers(frame0, dt, true);
    const int steps = static_cast<int>(maxSeconds / dt);
    for (int k = 0; k < steps; ++k) {
        const double t = k * dt;
        // Step 0 was posed by the teleport above. Later steps only set speeds, so that the solver
        // carries the movers and they push the ball as moving bodies.
        if (k > 0) poseMovers(frame0 + t / ft, dt, false);
        // The engine's solver settings: a flight here is a flight there.
        world_->Step(static_cast<float>(dt), platform::kVelocityIterations,
                     platform::kPositionIterations);
        b2Vec2 bp = ball_->GetPosition();
        P2 p{bp.x, bp.y};
        out.struckGuard = listener_->struckGuard;
        // The step has just ended, so the ring is taken at t + dt, where the guards now are.
        // Scoring is tested before the misses and wins if both hold.
        P2 c = m.centreAt(frame0 + (t + dt) / ft);
        if (length(p - c) < rb + rt) {
            out.kind = Outcome::Score;
            return out;
        }
        double ds = length(p - scenery_.station);
        bool back = false;
        // A ball still within reach of the station is back only once it has risen and then stopped
        // rising; one that starts downwards is not yet a miss.
        if (!leftStation) {
            if (ds >= rb + rt)
                leftStation = true;
            else if (ball_->GetLinearVelocity().y > 0)
                rose = true;
            else if (rose)
                back = true;
        } else if (ds < rb + rt) {
            back = true;
        }
        bool lost = leftStation && p.y < lossY;
        if (back || lost) {
            out.kind = Outcome::Missed;
            return out;
        }
    }
    // Time ran out: the kind stays Unsettled, but struckGuard still tells of any guard touched.
    return out;
}

}  // namespace ringshot::bot
