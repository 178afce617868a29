/*
 * Spaces points evenly by angle along one guard's share of the circle, trimming half the gap from
 * each end.
 */
#include "game/targets/GuardArc.h"

#include <algorithm>
#include <cmath>

#include "platform/fmath.h"

std::vector<platform::Vec2> guardArc(int guards, float radius, float gapDegrees, int32_t segments) {
    segments = std::max(segments, 2);
    const float span = 360.0f / static_cast<float>(guards);
    // Four guards with a gap of 10 give -40 to 40 degrees; guards must not be zero.
    const float a0 = -span / 2 + gapDegrees / 2, a1 = span / 2 - gapDegrees / 2;
    std::vector<platform::Vec2> points;
    points.reserve(static_cast<size_t>(segments) + 1);
    for (int s = 0; s <= segments; ++s) {
        float a = (a0 + (a1 - a0) * s / segments) * platform::kPi / 180.0f;
        points.push_back({radius * platform::fmath::cos(a), radius * platform::fmath::sin(a)});
    }
    return points;
}
