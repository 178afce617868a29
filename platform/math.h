/*
 * Gives positions, colours and boxes plain float types that are passed by value, and a 2-D
 * transform that places them. Vec2 and Vec3 convert into each other implicitly, so flat and
 * layered coordinates mix in one expression. Affine2 values are built with trs, chained with
 * operator*, applied to points or directions, and undone with inverse. Angles are given in degrees
 * and turned into radians inside.
 */
#pragma once
// Small value types shared by the engine and the game: vectors, colours, rects.

#include <cmath>
#include <cstdint>

#include "platform/fmath.h"

namespace platform {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Compares components exactly, with no tolerance, so results of different calculations may
    // differ by rounding.
    constexpr bool operator==(const Vec2&) const = default;
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit vector, or zero for a (near) zero vector.
    Vec2 normalized() const {
        float m = magnitude();
        // (3, 4) has length 5 and gives (0.6, 0.8). The threshold avoids dividing by zero, and a
        // NaN length also fails the test and gives zero.
        return m > 1e-5f ? Vec2{x / m, y / m} : Vec2{};
    }
    static float distance(Vec2 a, Vec2 b) { return (a - b).magnitude(); }
    static float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};
inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v, float z_ = 0)
        : x(v.x), y(v.y), z(z_) {}  // NOLINT: implicit like 2-D/3-D mixing
    constexpr Vec2 xy() const { return {x, y}; }
    // Drops z silently, so the type that is named decides the result: for (0, 0, 10) and (3, 4,
    // 0), Vec2::distance gives 5 while Vec3::distance gives about 11.18.
    constexpr operator Vec2() const { return {x, y}; }  // NOLINT
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    static float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
};
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Color {
    // Defaults to opaque white, whereas clear() is transparent black. Nothing here clamps the
    // components to 0..1.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // lower-left corner and size
    // All four edges count as inside, so a point on the border shared by two touching rects is in
    // both.
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// 2-D affine transform: world = m * local + t.
struct Affine2 {
    // (a, b) is where the local x axis lands and (c, d) where the y axis lands; the defaults are
    // the identity.
    float a = 1, b = 0, c = 0, d = 1;  // column-major 2x2: [a c; b d]
    float tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves out the translation, as suits directions and offsets, which have no position.
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The right-hand transform acts first: (p * q).apply(v) equals p.apply(q.apply(v)), so a
    // parent goes on the left of its child. Swapping them generally changes the result.
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine2 inverse() const {
        float det = a * d - b * c;
        // A transform flattened by a zero scale has no inverse. The result then sends every point
        // to (-tx, -ty) rather than dividing by zero. Very small scales fall here too: 1e-7 on
        // both axes gives a determinant of 1e-14.
        if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, -tx, -ty};
        float inv = 1.0f / det;
        Affine2 r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
        // The translation is undone through the inverted matrix, so r's 2x2 part must be filled in
        // first. For scale 2 and translation (4, 6) it becomes (-2, -3), which takes (6, 8) back
        // to (1, 1).
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    // Scales, then rotates counter-clockwise (y up), then translates. With t (5, 0), 90 degrees
    // and s (2, 1), the point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
    static Affine2 trs(Vec2 t, float degrees, Vec2 s) {
        float rad = degrees * kPi / 180.0f;
        float cs = fmath::cos(rad), sn = fmath::sin(rad);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
};

// Critically damped spring step towards `goal`, with the velocity state kept by the caller.
// maxSpeed < 0 means no speed limit.
Vec3 smoothDamp(Vec3 current, Vec3 goal, Vec3& velocity, float smoothTime, float maxSpeed,
                float dt);
// The velocity argument picks the overload, since a non-const reference cannot bind to a converted
// temporary. Keep the same variable from step to step.
Vec2 smoothDamp(Vec2 current, Vec2 goal, Vec2& velocity, float smoothTime, float maxSpeed,
                float dt);

float clamp01(float v);

}  // namespace platform
