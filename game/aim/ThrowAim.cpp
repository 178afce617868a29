#include "game/aim/ThrowAim.h"

#include <cmath>

#include "game/aim/FlightSketch.h"

std::optional<ThrowSolution> AimThroughGate(const ThrowAim& a) {
    const ThrowModel& m = a.model;
    const float g = -a.gravity.y;
    if (!(g > 0) || !(m.pushforce > 0) || !(m.mass > 0)) return std::nullopt;
    FlightSketch f;
    f.gravity = a.gravity;
    f.ballRadius = a.ballRadius;
    f.wallX = a.wallX;
    f.wallsEnd = true;  // a throw off a wall is no lesson
    f.step = 1.0f / 480;
    f.seconds = 3;
    SketchRing ring;
    ring.centre = a.target;
    ring.gateDegrees = a.gateDegrees;
    ring.gateHalfDegrees = a.gateHalfDegrees;
    ring.outer = a.guardRadius;
    // Room for the ball's own width on either side of the gap, and a little more.
    const float allowed = ring.usableHalfDegrees(a.ballRadius) - 6.0f;
    std::optional<ThrowSolution> best;
    float bestGap = 1e9f;
    // Flights through the target's centre, by their slope there: rising, level or falling.
    for (float slope = -3; slope <= 3.0001f; slope += 0.05f) {
        ThrowSolution s;
        s.start = a.station;
        bool ok = true;
        // The ball leaves from where the pull puts it: a few rounds settle the two together.
        for (int round = 0; round < 6 && ok; ++round) {
            const float dx = a.target.x - s.start.x, dy = a.target.y - s.start.y;
            const float x = std::fabs(dx);
            const float room = dy - x * slope;
            if (x < 1e-3f || room <= 0) {
                ok = false;
                break;
            }
            const float u = std::sqrt(g * x * x / (2 * room));
            s.velocity = {dx > 0 ? u : -u, slope * u + g * x / u};
            s.pull = m.pullFor(s.velocity);
            s.start = m.startOf(a.station, s.pull);
        }
        const float len = s.pull.magnitude();
        if (!ok || len < m.minDistance * 1.3f || len > m.maxDistance * 0.95f) continue;
        // Judged where it crosses the guards' circle: a ball through the gate there goes in.
        const SketchEntry e = sketchEntry(f, ring, s.start, s.velocity);
        if (!e.entered) continue;
        float gap = e.gap;
        if (gap >= allowed) continue;
        const platform::Vec2 end = a.station - s.pull;
        if (end.x < a.reachMin.x || end.y < a.reachMin.y || end.x > a.reachMax.x ||
            end.y > a.reachMax.y)
            gap += 360;  // through, but off the glass
        if (gap < bestGap) {
            bestGap = gap;
            best = s;
        }
    }
    return best;
}
