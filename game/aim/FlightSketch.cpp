/*
 * Flies a ball in small fixed time steps under gravity and reports how it meets a guarded ring
 * that may glide and turn. sketchEntry runs the loop: advance moves the ball and deals with the
 * side walls, the barrier is tested next, and only then is the ball measured against the ring as
 * it stands at that moment. Position and velocity are carried by reference from step to step.
 */
#include "game/aim/FlightSketch.h"

#include <algorithm>
#include <cmath>

#include "platform/fmath.h"
#include "platform/physics.h"

SketchBox SketchBox::around(platform::Vec2 centre, platform::Vec2 size, float degrees,
                            float ballRadius) {
    SketchBox b;
    b.centre = centre;
    b.half = size * 0.5f + platform::Vec2{ballRadius, ballRadius};
    b.cs = platform::fmath::cos(degrees * platform::kDegToRad);
    b.sn = platform::fmath::sin(degrees * platform::kDegToRad);
    return b;
}

float FlightSketch::wallReach() const { return wallX - ballRadius - platform::kEdgeSkin; }

bool FlightSketch::advance(platform::Vec2& p, platform::Vec2& v) const {
    v = v + gravity * step;
    p = p + v * step;
    const float wall = wallReach();
    if (p.x > wall || p.x < -wall) {
        if (wallsEnd) return false;
        const float w = p.x > 0 ? wall : -wall;
        // Mirrors the overshoot about the wall: with w = 2 and p.x = 2.1 the ball ends at 1.9.
        p.x = 2 * w - p.x;
        // Slow approaches do not bounce, as in the physics.
        v.x = std::fabs(v.x) > platform::kBounceThreshold ? -v.x * wallBounce : 0.0f;
    }
    return true;
}

float SketchRing::usableHalfDegrees(float ballRadius) const {
    // With ring 2.5 and a ball of radius 0.5 the ball covers asin(0.2), about 11.5 degrees, to
    // each side; a gate narrower than the ball gives a negative result.
    const float ring = outer + ballRadius;
    return gateHalfDegrees -
           platform::fmath::asin(std::min(1.0f, ballRadius / ring)) * platform::kRadToDeg;
}

float angleGapDegrees(float a, float b) {
    // 350 and 10 differ by 340, which is 20 the short way round.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

SketchEntry sketchEntry(const FlightSketch& f, const SketchRing& ring, platform::Vec2 p,
                        platform::Vec2 v, float delay) {
    SketchEntry out;
    const float reach = ring.outer + f.ballRadius;
    // AimThroughGate leaves inner at 0, so band is negative there and caught falls to 0; it reads
    // only the crossing.
    const float band = ring.inner - f.ballRadius;  // clear of the guards inside this
    const float caught = std::min(ring.catchRadius + f.ballRadius, std::max(band, 0.0f));
    for (float t = f.step; t <= f.seconds; t += f.step) {
        if (!f.advance(p, v)) return out;
        if (f.hasBarrier && f.barrier.holds(p)) return out;
        const platform::Vec2 c = ring.centre + ring.glide * (t + delay);
        const platform::Vec2 rel = p - c;
        const float d = rel.magnitude();
        if (!out.entered && d > reach) {
            if (p.y < c.y - reach && v.y < 0) return out;  // fell past it
            continue;
        }
        if (d > reach) return out;  // out again
        const float gap =
            angleGapDegrees(platform::fmath::atan2(rel.y, rel.x) * platform::kRadToDeg,
                            ring.gateDegrees + ring.turn * (t + delay));
        if (!out.entered) out.gap = gap;
        out.entered = true;
        if (d > band) out.worstGap = std::max(out.worstGap, gap);
        if (d <= caught) {
            out.caught = true;
            return out;
        }
    }
    return out;
}
