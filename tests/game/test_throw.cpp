// What a pull does, forwards (the drag) and backwards (aiming), with the ball's mass.
#include <gtest/gtest.h>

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
