/*
 * Steps a value towards a goal with a damped spring, using one template for both 2-D and 3-D
 * vectors, and limits floats to 0..1.
 */
#include "platform/math.h"

#include <algorithm>

namespace platform {

namespace {
template <class V>
V smoothDampImpl(V c, V p, V& v, float T, float maxSpeed, float dt) {
    // Keeps omega finite when the smoothing time is zero or negative.
    T = std::max(0.0001f, T);
    float omega = 2.0f / T;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    V d = c - p;
    if (maxSpeed >= 0) {
        float maxLen = maxSpeed * T;
        float len = d.magnitude();
        if (len > maxLen && len > 0) d = d * (maxLen / len);
    }
    V q = (v + d * omega) * dt;
    v = (v - q * omega) * e;
    V result = (c - d) + (d + q) * e;
    // A positive dot product means the step went past the goal, so it lands there and stops.
    if (V::dot(p - c, result - p) > 0) {
        result = p;
        v = V{};
    }
    return result;
}
}  // namespace

Vec3 smoothDamp(Vec3 c, Vec3 p, Vec3& v, float T, float maxSpeed, float dt) {
    return smoothDampImpl(c, p, v, T, maxSpeed, dt);
}
Vec2 smoothDamp(Vec2 c, Vec2 p, Vec2& v, float T, float maxSpeed, float dt) {
    return smoothDampImpl(c, p, v, T, maxSpeed, dt);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace platform
