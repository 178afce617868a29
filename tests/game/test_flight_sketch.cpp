// The sketch of a flight into a ring that every aimer judges its throws by.
#include <gtest/gtest.h>

#include "game/aim/FlightSketch.h"

using namespace platform;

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
