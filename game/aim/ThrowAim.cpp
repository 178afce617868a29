#include "game/aim/ThrowAim.h"

#include <algorithm>
#include <cmath>

namespace {

float angleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

// Flies the ball ahead; the angle from the open guard's middle at which it crosses the guards'
// circle, or a negative number when it strikes a wall or never gets in.
float entryGap(const ThrowAim& a, platform::Vec2 p, platform::Vec2 v) {
    const float ring = a.guardRadius + a.ballRadius;
    const float wall = a.wallX - a.ballRadius;
    const float dt = 1.0f / 480;
    for (float t = 0; t < 3; t += dt) {
        v = v + a.gravity * dt;
        p = p + v * dt;
        if (std::fabs(p.x) > wall) return -1;
        platform::Vec2 rel = p - a.target;
        if (rel.magnitude() <= ring)
            return angleGap(std::atan2(rel.y, rel.x) * platform::kRadToDeg, a.gateDegrees);
        if (p.y < a.target.y - ring && v.y < 0) return -1;  // fell past it
    }
    return -1;
}

}  // namespace

std::optional<ThrowSolution> AimThroughGate(const ThrowAim& a) {
    const float g = -a.gravity.y;
    if (!(g > 0) || !(a.pushforce > 0) || !(a.mass > 0)) return std::nullopt;
    // Room for the ball's own width on either side of the gap, and a little more.
    const float ring = a.guardRadius + a.ballRadius;
    const float allowed = a.gateHalfDegrees -
                          std::asin(std::min(1.0f, a.ballRadius / ring)) * platform::kRadToDeg -
                          6.0f;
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
            s.pull = s.velocity * (a.mass / a.pushforce);
            s.start = a.station - s.pull * a.ratio;
        }
        const float len = s.pull.magnitude();
        if (!ok || len < a.minPull * 1.3f || len > a.maxPull * 0.95f) continue;
        float gap = entryGap(a, s.start, s.velocity);
        if (gap < 0 || gap >= allowed) continue;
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
