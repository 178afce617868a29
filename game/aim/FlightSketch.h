#pragma once
// A quick sketch of a throw's flight, without a physics world: gravity, the side walls folding
// the ball back, a barrier in the way, and the ring's open guard turning as the ring glides.
// Good enough to aim with; whoever aims (the start screen's hint, the bot, the test players)
// sketches through here, then judges the entry by their own standard.

#include "platform/math.h"

// A box the ball cannot pass (a barrier), grown by the ball's radius.
struct SketchBox {
    platform::Vec2 centre;
    platform::Vec2 half;   // half its size plus the ball's radius
    float cs = 1, sn = 0;  // cosine and sine of its rotation
    static SketchBox around(platform::Vec2 centre, platform::Vec2 size, float degrees,
                            float ballRadius);
    bool holds(platform::Vec2 p) const {
        const platform::Vec2 d = p - centre;
        return std::fabs(d.x * cs + d.y * sn) < half.x && std::fabs(-d.x * sn + d.y * cs) < half.y;
    }
};

struct FlightSketch {
    platform::Vec2 gravity{0, -9.81f};
    float ballRadius = 0;
    float wallX = 0;          // the side walls' faces stand at -wallX and +wallX
    bool wallsEnd = false;    // a wall ends the flight instead of folding it back
    float wallBounce = 0;     // the larger bounciness of the wall and the ball
    float step = 1.0f / 240;  // seconds
    float seconds = 2;        // how long a flight is followed
    bool hasBarrier = false;
    SketchBox barrier;

    // The ball's centre folds back this far from the wall line: its radius and the edge's skin.
    float wallReach() const;
    // One step of the ball: false when it struck a wall and walls end the flight.
    bool advance(platform::Vec2& p, platform::Vec2& v) const;
};

// The ring aimed at, at the moment of the release.
struct SketchRing {
    platform::Vec2 centre;
    platform::Vec2 glide;       // its velocity while it glides, units per second
    float gateDegrees = 0;      // the open guard's middle, world degrees
    float gateHalfDegrees = 0;  // half the open guard's arc
    float turn = 0;             // the guards' turning speed, degrees per second
    float outer = 0;            // the guards' outer edge (radius plus half their thickness)
    float inner = 0;            // their inner edge (radius less half their thickness)
    float catchRadius = 0;      // its trigger area (Target.triggerRadius)

    // Half the open guard's arc less the ball's own width there: how far from the gate's
    // middle a ball's centre may cross the guards' circle.
    float usableHalfDegrees(float ballRadius) const;
};

struct SketchEntry {
    bool entered = false;  // crossed the guards' circle (a wall or barrier did not stop it)
    float gap = 0;         // degrees from the open guard's middle where it crossed
    // The farthest from the gate's middle it came while in the guards' band: a throw that
    // only grazes the band clips a guard at the slightest slip.
    float worstGap = 0;
    // Reached the catch area, and past the guards' inner edge, before leaving the ring.
    bool caught = false;
};

// Flies a ball leaving `start` at `velocity`, `delay` seconds after the ring was as given.
SketchEntry sketchEntry(const FlightSketch& f, const SketchRing& ring, platform::Vec2 start,
                        platform::Vec2 velocity, float delay = 0);

// Degrees between two angles, 0 to 180.
float angleGapDegrees(float a, float b);
