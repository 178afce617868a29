// Our float maths against long double (x87, 64-bit significand) rounded to float: correctly
// rounded, to the bit, over dense sweeps; and proof that the C names, Box2D's calls among them,
// come here rather than to the C library.
#include <box2d/box2d.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fmath.h"

using namespace platform;

namespace {

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
bool same(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return bits(a) == bits(b);
}

// Floats in order of value: -inf .. -0 as negative keys, +0 .. +inf as the rest.
int64_t key(float f) {
    const uint32_t u = bits(f);
    return (u >> 31) ? -int64_t(u & 0x7fffffffu) - 1 : int64_t(u);
}
float ofKey(int64_t k) {
    return k < 0 ? fromBits(uint32_t(-(k + 1)) | 0x80000000u) : fromBits(uint32_t(k));
}

// The arguments of a sweep: about n floats spread evenly over the floats of [lo, hi] (dense
// near zero), n spread evenly over the reals of [lo, hi], and the floats within 64 units in
// the last place of every multiple of pi/2 there.
std::vector<float> sweep(float lo, float hi, int64_t n) {
    std::vector<float> xs;
    const int64_t k0 = key(lo), k1 = key(hi), stride = std::max<int64_t>(1, (k1 - k0) / n);
    for (int64_t k = k0; k <= k1; k += stride) xs.push_back(ofKey(k));
    for (int64_t i = 0; i <= n; ++i)
        xs.push_back(float(lo + (double(hi) - lo) * double(i) / double(n)));
    const long double halfPi = 1.5707963267948966192313216916397514L;
    const long double m0 = std::max(std::ceil(lo / halfPi), -4096.0L),
                      m1 = std::min(std::floor(hi / halfPi), 4096.0L);
    for (long double m = m0; m <= m1; ++m) {
        const int64_t c = key(float(m * halfPi));
        for (int64_t k = c - 64; k <= c + 64; ++k) xs.push_back(ofKey(k));
    }
    for (float s : {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 0x1p-149f, -0x1p-149f, 0x1p-126f,
                    0x1.fffffep-127f, 0x1.fffffep127f, -0x1.fffffep127f})
        xs.push_back(s);
    return xs;
}

struct Mismatches {
    int64_t count = 0;
    std::ostringstream examples;
    void check(float got, float want, const std::string& call) {
        if (same(got, want)) return;
        if (count++ < 5)
            examples << "  " << call << " = " << std::hexfloat << got << ", want " << want << "\n";
    }
};
std::string args(float x) {
    std::ostringstream s;
    s << std::hexfloat << x;
    return s.str();
}
std::string args(float x, float y) { return args(x) + ", " + args(y); }

struct Unary {
    const char* name;
    float (*ours)(float);
    long double (*reference)(long double);
    float lo, hi;
};

}  // namespace

TEST(Fmath, UnaryFunctionsAreCorrectlyRounded) {
    const Unary cases[] = {
        {"sin", fmath::sin, sinl, -100, 100},
        {"sin", fmath::sin, sinl, -0x1.fffffep127f, 0x1.fffffep127f},
        {"cos", fmath::cos, cosl, -100, 100},
        {"cos", fmath::cos, cosl, -0x1.fffffep127f, 0x1.fffffep127f},
        {"atan", fmath::atan, atanl, -100, 100},
        {"atan", fmath::atan, atanl, -INFINITY, INFINITY},
        {"asin", fmath::asin, asinl, -1, 1},
        {"acos", fmath::acos, acosl, -1, 1},
        {"exp", fmath::exp, expl, -110, 100},
        {"exp2", fmath::exp2, exp2l, -160, 130},
        {"log2", fmath::log2, log2l, 0, INFINITY},
        {"log2", fmath::log2, log2l, -1, 0.5f},
    };
    for (const Unary& c : cases) {
        Mismatches m;
        for (float x : sweep(c.lo, c.hi, 100000)) {
            m.check(c.ours(x), float(c.reference(x)), std::string(c.name) + "(" + args(x) + ")");
            if (c.ours == fmath::sin) {
                float s, co;
                fmath::sincos(x, &s, &co);
                m.check(s, float(sinl(x)), "sincos(" + args(x) + ").sin");
                m.check(co, float(cosl(x)), "sincos(" + args(x) + ").cos");
            }
        }
        EXPECT_EQ(m.count, 0) << c.name << " over [" << c.lo << ", " << c.hi << "]\n"
                              << m.examples.str();
    }
}

TEST(Fmath, Atan2AndPowAreCorrectlyRounded) {
    const std::vector<float> xs = sweep(-100, 100, 60000);
    const float others[] = {1.7f, -0.37f, 1e-30f, -3e30f, 0.0f, -0.0f, INFINITY, -INFINITY};
    Mismatches atan2s, pows;
    for (float x : xs) {
        for (float o : others) {
            atan2s.check(fmath::atan2(x, o), float(atan2l(x, o)), "atan2(" + args(x, o) + ")");
            atan2s.check(fmath::atan2(o, x), float(atan2l(o, x)), "atan2(" + args(o, x) + ")");
        }
        for (float y : {0.77f, -2.5f, 3.0f, 0.5f})
            pows.check(fmath::pow(x, y), float(powl(x, y)), "pow(" + args(x, y) + ")");
        for (float b : {1.37f, 0.5f, 10.0f, -2.0f})
            pows.check(fmath::pow(b, x), float(powl(b, x)), "pow(" + args(b, x) + ")");
    }
    // Results exactly halfway between two floats: ties go to the even one.
    const float halfway[][2] = {{4097, 2}, {66049, 1.5f}, {257, 3}, {-257, 3}, {8193, 2}};
    for (const auto& c : halfway)
        pows.check(fmath::pow(c[0], c[1]), float(powl(c[0], c[1])),
                   "pow(" + args(c[0], c[1]) + ")");
    EXPECT_EQ(atan2s.count, 0) << atan2s.examples.str();
    EXPECT_EQ(pows.count, 0) << pows.examples.str();
}

TEST(Fmath, SpecialValuesFollowTheCStandard) {
    struct Case {
        float got, want;
        const char* call;
    };
    const float pi = 0x1.921fb6p+1f;
    const Case cases[] = {
        {fmath::atan2(0.0f, -0.0f), pi, "atan2(+0, -0)"},
        {fmath::atan2(-0.0f, -0.0f), -pi, "atan2(-0, -0)"},
        {fmath::atan2(-0.0f, 0.0f), -0.0f, "atan2(-0, +0)"},
        {fmath::atan2(INFINITY, -INFINITY), 0x1.2d97c8p+1f, "atan2(inf, -inf)"},
        {fmath::pow(-0.0f, -3), -INFINITY, "pow(-0, -3)"},
        {fmath::pow(-0.0f, 3), -0.0f, "pow(-0, 3)"},
        {fmath::pow(-0.0f, 2), 0.0f, "pow(-0, 2)"},
        {fmath::pow(-1, INFINITY), 1, "pow(-1, inf)"},
        {fmath::pow(1, NAN), 1, "pow(1, nan)"},
        {fmath::pow(NAN, 0), 1, "pow(nan, 0)"},
        {fmath::pow(-2, 0.5f), NAN, "pow(-2, 0.5)"},
        {fmath::pow(-INFINITY, -3), -0.0f, "pow(-inf, -3)"},
        {fmath::pow(0.5f, -INFINITY), INFINITY, "pow(0.5, -inf)"},
        {fmath::pow(2, 128), INFINITY, "pow(2, 128)"},
        {fmath::exp(-INFINITY), 0, "exp(-inf)"},
        {fmath::exp(89), INFINITY, "exp(89)"},
        {fmath::sin(INFINITY), NAN, "sin(inf)"},
        {fmath::cos(-0.0f), 1, "cos(-0)"},
        {fmath::asin(1.0000001f), NAN, "asin(1 + ulp)"},
    };
    for (const Case& c : cases) EXPECT_TRUE(same(c.got, c.want)) << c.call << " = " << c.got;
}

// Every program's own definitions of the C names take the place of the C library's, for every
// shared library it loads: Box2D's rotations are ours.
TEST(Fmath, TheCNamesAndBox2DUseOurs) {
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(libm, nullptr);
    for (const char* name :
         {"sinf", "cosf", "sincosf", "atan2f", "atanf", "asinf", "acosf", "expf", "powf"}) {
        void* found = dlsym(RTLD_DEFAULT, name);
        EXPECT_NE(found, nullptr) << name;
        EXPECT_NE(found, dlsym(libm, name)) << name << " resolves to the C library's";
    }
    // An angle where the C library's sine and ours differ, then Box2D's rotation of it.
    using Sin = float (*)(float);
    const Sin theirs = reinterpret_cast<Sin>(dlsym(libm, "sinf"));
    float angle = 0;
    for (float x = 1; x < 100 && angle == 0; x = std::nextafter(x, 100.0f))
        if (bits(theirs(x)) != bits(fmath::sin(x))) angle = x;
    ASSERT_NE(angle, 0) << "no angle where the C library's sinf differs";
    b2World world(b2Vec2(0, -10));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    body->SetTransform(b2Vec2(0, 0), angle);
    const b2Rot q = body->GetTransform().q;
    EXPECT_EQ(bits(q.s), bits(fmath::sin(angle))) << std::hexfloat << angle;
    EXPECT_EQ(bits(q.c), bits(fmath::cos(angle))) << std::hexfloat << angle;
    dlclose(libm);
}
