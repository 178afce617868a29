// What a pull does, forwards (the drag) and backwards (aiming), and the sketch of a flight
// into a ring that every aimer judges its throws by.
#include <gtest/gtest.h>

#include "game/aim/FlightSketch.h"
#include "game/aim/Throw.h"
#include "platform/engine.h"
#include "platform/physics.h"

using namespace platform;

namespace {

ThrowModel shipped(float mass) { return ThrowModel{5.6f, 0.12f, 0.15f, 2.5f, mass}; }

}  // namespace

TEST(Throw, ALaunchAndItsPullAgreeForEveryMass) {
    struct Case {
        Vec2 pull;
        float mass;
        bool clamped;
    };
    const Case cases[] = {{{0.3f, 1.2f}, 1, false},
                          {{-1.1f, 0.9f}, 2.5f, false},
                          {{0.0f, 2.4f}, 0.5f, false},
                          {{3.0f, 4.0f}, 1, true},
                          {{-4.0f, 3.0f}, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pull.x << "," << c.pull.y << " mass " << c.mass);
        const ThrowModel m = shipped(c.mass);
        const ThrowLaunch l = m.launch(c.pull);
        const float len = c.pull.magnitude();
        EXPECT_NEAR(l.distance, c.clamped ? m.maxDistance : len, 1e-5f);
        EXPECT_NEAR(l.impulse.x, c.pull.x / len * l.distance * m.pushforce, 1e-4f);
        // The impulse is shared out over the mass: a heavier ball leaves slower.
        EXPECT_NEAR(l.velocity.x * c.mass, l.impulse.x, 1e-4f);
        EXPECT_NEAR(l.velocity.y * c.mass, l.impulse.y, 1e-4f);
        // Back from the velocity: the pull as the drag clamps it.
        const Vec2 back = m.pullFor(l.velocity);
        EXPECT_NEAR(back.x, c.pull.x / len * l.distance, 1e-4f);
        EXPECT_NEAR(back.y, c.pull.y / len * l.distance, 1e-4f);
        const Vec2 start = m.startOf({1, 2}, c.pull);
        EXPECT_NEAR(start.x, 1 - back.x * m.ratio, 1e-5f);
        EXPECT_NEAR(start.y, 2 - back.y * m.ratio, 1e-5f);
    }
    // No pull: nothing launched, the dots transparent.
    const ThrowLaunch none = shipped(1).launch({0, 0});
    EXPECT_EQ(none.velocity, Vec2{});
    EXPECT_FALSE(shipped(1).launches(none.distance));
    EXPECT_FALSE(shipped(1).launches(0.15f));  // exactly the minimum does not launch
    EXPECT_EQ(shipped(1).opacity(0.15f), 0);
    EXPECT_FLOAT_EQ(shipped(1).opacity(2.5f), 1);
}

TEST(Throw, TheBallLeavesAtTheVelocityTheModelSays) {
    Engine e;
    e.physics().setGravity({0, 0});
    GameObject& o = e.scene().createObject("ball");
    RigidBody2D& rb = o.addComponent<RigidBody2D>();
    rb.mass = 2.5f;
    e.frame(1.0f / 60);
    const ThrowLaunch l = shipped(rb.mass).launch({-0.7f, 1.6f});
    rb.addImpulse(l.impulse);
    EXPECT_FLOAT_EQ(rb.velocity().x, l.velocity.x);
    EXPECT_FLOAT_EQ(rb.velocity().y, l.velocity.y);
}

// A ring 3 units above the ball with the shipped guards (0.6 radius, 0.09 thick) and catch
// area (0.6); its open guard faces down.
struct SketchCase {
    const char* what;
    Vec2 velocity;
    float gateDegrees;
    bool caught;
};

TEST(FlightSketch, OnlyABallThroughTheOpenGuardAndPastTheGuardsIsCaught) {
    FlightSketch f;
    f.ballRadius = 0.18f;
    f.wallX = 2.8f;
    f.wallBounce = 0.6f;
    SketchRing ring;
    ring.centre = {0, 3};
    ring.gateHalfDegrees = 87;
    ring.outer = 0.645f;
    ring.inner = 0.555f;
    ring.catchRadius = 0.6f;
    // Straight up at 8.5 units/s rises 3.68 units: into the ring from below.
    const SketchCase cases[] = {
        {"up through the gate", {0, 8.5f}, -90, true},
        {"up into a closed guard", {0, 8.5f}, 90, false},
        {"too weak to rise to it", {0, 6.5f}, -90, false},
    };
    for (const SketchCase& c : cases) {
        SCOPED_TRACE(c.what);
        ring.gateDegrees = c.gateDegrees;
        const SketchEntry e = sketchEntry(f, ring, {0, 0}, c.velocity);
        const bool through = e.caught && e.worstGap < ring.usableHalfDegrees(f.ballRadius);
        EXPECT_EQ(through, c.caught) << e.worstGap;
    }
    // The catch reaches inside the guards' inner edge only: a ball that only grazes the band
    // of the guards and flies on is not in.
    ring.gateDegrees = 180;
    ring.centre = {0.8f, 3.68f};  // the top of the flight passes beside the ring's centre
    const SketchEntry graze = sketchEntry(f, ring, {0, 0}, {0, 8.5f});
    EXPECT_TRUE(graze.entered);
    EXPECT_FALSE(graze.caught);
}

TEST(FlightSketch, WallsFoldTheFlightBackOrEndIt) {
    FlightSketch f;
    f.ballRadius = 0.2f;
    f.wallX = 1;
    f.wallBounce = 0.5f;
    f.gravity = {0, 0};
    f.step = 0.01f;
    Vec2 p{0.7f, 0}, v{4, 0};
    f.advance(p, v);  // 0.74: not yet at the wall's reach (1 - 0.2 - skin)
    for (int i = 0; i < 2; ++i) f.advance(p, v);
    EXPECT_LT(p.x, f.wallReach());
    EXPECT_FLOAT_EQ(v.x, -2);  // bounced off with half its speed
    Vec2 slow{0.78f, 0}, sv{0.9f, 0};
    for (int i = 0; i < 3; ++i) f.advance(slow, sv);
    EXPECT_EQ(sv.x, 0);  // too slow to bounce
    f.wallsEnd = true;
    Vec2 q{0.7f, 0}, w{4, 0};
    bool flying = true;
    for (int i = 0; i < 3 && flying; ++i) flying = f.advance(q, w);
    EXPECT_FALSE(flying);
}
