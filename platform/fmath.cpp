// Correctly rounded float maths, evaluated in double (see fmath.h). No <cmath> here: this file
// defines the C library's names itself, and its headers would declare them otherwise.
#include "platform/fmath.h"

#include <cstdint>
#include <cstring>

namespace {

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
float floatOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
double doubleOf(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

bool isNaN(float x) { return (bitsOf(x) & 0x7fffffffu) > 0x7f800000u; }
bool isInf(float x) { return (bitsOf(x) & 0x7fffffffu) == 0x7f800000u; }
bool negative(float x) { return bitsOf(x) >> 31; }
float absf(float x) { return floatOf(bitsOf(x) & 0x7fffffffu); }
// A NaN's own bits, made quiet; a new NaN is always the same one, whatever the processor's default.
float quiet(float nan) { return floatOf(bitsOf(nan) | 0x400000u); }
constexpr float kNaN = __builtin_nanf("");
constexpr float kInf = __builtin_inff();

// 2^k for k in the normal range of double.
double pow2(int k) { return doubleOf(uint64_t(k + 1023) << 52); }
int64_t roundToInt(double v) { return int64_t(v < 0 ? v - 0.5 : v + 0.5); }
double sqrtd(double v) { return __builtin_sqrt(v); }

constexpr double kPio2 = 0x1.921fb54442d18p+0, kPio2Lo = 0x1.1a62633145c07p-54;
constexpr double kPi = 0x1.921fb54442d18p+1, kPiLo = 0x1.1a62633145c07p-53;
constexpr double kInvPio2 = 0x1.45f306dc9c883p-1;
// pi/2 in three parts, the first two of 33 bits: k times either is exact for k < 2^20.
constexpr double kPio2_1 = 0x1.921fb544p+0, kPio2_2 = 0x1.0b4611a6p-34,
                 kPio2_3 = 0x1.3198a2e037073p-69;
constexpr double kLn2Hi = 0x1.62e42feep-1, kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 0x1.71547652b82fep+0, kInvLn2Tail = 0x1.777d0ffda0d24p-56;
constexpr double kLn2 = 0x1.62e42fefa39efp-1, kLn2Tail = 0x1.abc9e3b39803fp-56;

// The bits of 2/pi after the point, a zero word in front for the reductions that start early.
const uint32_t kTwoOverPi[] = {0,          0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0,
                               0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561, 0xb7246e3a,
                               0x424dd2e0, 0x06492eea, 0x09d1921c};

// Bits i+1 .. i+32 of 2/pi (i >= -32).
uint32_t twoOverPiBits(int i) {
    const int p = i + 32, w = p >> 5, sh = p & 31;
    const uint64_t pair = (uint64_t(kTwoOverPi[w]) << 32) | kTwoOverPi[w + 1];
    return uint32_t(pair >> (32 - sh));
}

// ax = n pi/2 + r, |r| <= pi/4 (about), for a large positive float: Payne and Hanek's reduction,
// the 24-bit significand times a 128-bit window of 2/pi, exact to far below the nearest a float
// comes to a multiple of pi/2.
int reduceLarge(float ax, double* r) {
    const uint32_t u = bitsOf(ax);
    const uint64_t m = (u & 0x7fffffu) | 0x800000u;
    const int E = int(u >> 23) - 127 - 23;  // ax = m 2^E
    // Bits of 2/pi up to s add multiples of 4 (whole turns); the window starts after them.
    const int s = E - 2;
    const uint64_t p0 = m * twoOverPiBits(s), p1 = m * twoOverPiBits(s + 32),
                   p2 = m * twoOverPiBits(s + 64), p3 = m * twoOverPiBits(s + 96);
    const uint32_t l0 = uint32_t(p3);
    uint64_t c = (p3 >> 32) + p2;
    const uint32_t l1 = uint32_t(c);
    c = (c >> 32) + p1;
    const uint32_t l2 = uint32_t(c);
    c = (c >> 32) + p0;
    const uint32_t l3 = uint32_t(c);
    // The product times 2^-126 (m 2^E times the window's 2^-(s + 128)): bits 127..126 are the
    // quarter turns, 125..30 the fraction; the bits above are whole turns.
    int n = int(l3 >> 30);
    const uint64_t hi = (uint64_t(l3 & 0x3fffffffu) << 34) | (uint64_t(l2) << 2) | (l1 >> 30);
    const uint32_t lo = ((l1 & 0x3fffffffu) << 2) | (l0 >> 30);
    if (hi >> 63) ++n;  // a fraction past one half is the next quarter less a bit
    const double f = double(int64_t(hi)) * 0x1p-64 + double(lo) * 0x1p-96;
    *r = f * kPio2;
    return n & 3;
}

// x = n pi/2 + r; returns n mod 4.
int reduce(float x, double* r) {
    const double d = x;
    const float ax = absf(x);
    if (ax <= 0x1.921fb6p-1f) {
        *r = d;
        return 0;
    }
    if (ax < 0x1p19f) {
        const double k = double(roundToInt(d * kInvPio2));
        *r = ((d - k * kPio2_1) - k * kPio2_2) - k * kPio2_3;
        return int(int64_t(k) & 3);
    }
    int n = reduceLarge(ax, r);
    if (negative(x)) {
        *r = -*r;
        n = (4 - n) & 3;
    }
    return n;
}

// Taylor series to well below double's precision on |r| <= pi/4.
double sinKernel(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6 +
        z * (1.0 / 120 + z * (-1.0 / 5040 +
                              z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                                       z * (1.0 / 6227020800 +
                                                            z * (-1.0 / 1307674368000 +
                                                                 z * (1.0 / 355687428096000)))))));
    return r + r * z * p;
}
double cosKernel(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24 +
        z * (-1.0 / 720 +
             z * (1.0 / 40320 +
                  z * (-1.0 / 3628800 +
                       z * (1.0 / 479001600 +
                            z * (-1.0 / 87178291200 +
                                 z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000)))))));
    return 1.0 + z * (-0.5 + z * p);
}

// atan(k/8) in two parts, k = 0..8.
const double kAtanHi[] = {0,
                          0x1.fd5ba9aac2f6ep-4,
                          0x1.f5b75f92c80ddp-3,
                          0x1.6f61941e4def1p-2,
                          0x1.dac670561bb4fp-2,
                          0x1.1e00babdefeb4p-1,
                          0x1.4978fa3269ee1p-1,
                          0x1.700a7c5784634p-1,
                          0x1.921fb54442d18p-1};
const double kAtanLo[] = {0,
                          -0x1.cd37686760c17p-59,
                          0x1.8ab6e3cf7afbdp-57,
                          -0x1.c63aae6f6e918p-56,
                          0x1.a2b7f222f65e2p-56,
                          -0x1.928df287a668fp-58,
                          0x1.2419a87f2a458p-56,
                          -0x1.8c34d25aadef6p-56,
                          0x1.1a62633145c07p-55};

struct Parts {
    double hi, lo;
};

// atan(t) for 0 <= t <= 1: atan(c) + atan((t - c) / (1 + t c)) with c the nearest eighth, whose
// series is short for an argument under 1/16.
Parts atanParts(double t) {
    const int k = int(t * 8 + 0.5);
    const double c = k * 0.125;
    const double u = (t - c) / (1 + t * c);
    const double z = u * u;
    const double p =
        -1.0 / 3 +
        z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13 - z / 15)))));
    return {kAtanHi[k], kAtanLo[k] + (u + u * z * p)};
}

// atan2 of two finite values, not both zero.
double atan2d(double y, double x, bool yNeg, bool xNeg) {
    const double ay = y < 0 ? -y : y, ax = x < 0 ? -x : x;
    double a;
    if (ay <= ax) {
        const Parts p = atanParts(ay / ax);
        a = p.hi + p.lo;
    } else {
        const Parts p = atanParts(ax / ay);
        a = (kPio2 - p.hi) + (kPio2Lo - p.lo);
    }
    if (xNeg) a = (kPi - a) + kPiLo;
    return yNeg ? -a : a;
}

float atan2Float(float y, float x) {
    if (isNaN(x) || isNaN(y)) return quiet(isNaN(y) ? y : x);
    const bool yNeg = negative(y), xNeg = negative(x);
    double a;
    if (isInf(y)) {
        a = isInf(x) ? (xNeg ? 3 * kPi / 4 : kPi / 4) : kPio2;
    } else if (isInf(x)) {
        a = xNeg ? kPi : 0;
    } else if (x == 0 && y == 0) {
        a = xNeg ? kPi : 0;
    } else {
        return float(atan2d(y, x, yNeg, xNeg));
    }
    return float(yNeg ? -a : a);
}

// exp(r) for |r| <= ln2 / 2.
double expKernel(double r) {
    double p = 1.0 / 1307674368000;  // 1/15!
    const double inv[] = {1.0 / 87178291200,
                          1.0 / 6227020800,
                          1.0 / 479001600,
                          1.0 / 39916800,
                          1.0 / 3628800,
                          1.0 / 362880,
                          1.0 / 40320,
                          1.0 / 5040,
                          1.0 / 720,
                          1.0 / 120,
                          1.0 / 24,
                          1.0 / 6,
                          0.5,
                          1.0,
                          1.0};
    for (double c : inv) p = c + r * p;
    return p;
}

// exp(hi + lo), |hi + lo| <= 150.
double expParts(double hi, double lo) {
    const double k = double(roundToInt(hi * kInvLn2));
    const double r = (hi - k * kLn2Hi) + (lo - k * kLn2Lo);
    return expKernel(r) * pow2(int(k));
}

// Exact sums and products of doubles, for the power's logarithm.
Parts twoSum(double a, double b) {
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
Parts split(double a) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}
Parts twoProd(double a, double b) {
    const double p = a * b;
    const Parts x = split(a), y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// log(ax) in two parts for a positive finite float.
Parts logParts(double ax) {
    uint64_t u;
    std::memcpy(&u, &ax, sizeof u);
    int e = int(u >> 52) - 1023;
    double m = doubleOf((u & 0xfffffffffffffull) | 0x3ff0000000000000ull);
    if (m > 0x1.6a09e667f3bcdp+0) {
        m *= 0.5;
        ++e;
    }
    // log m = 2 atanh f, f = (m - 1) / (m + 1), |f| < 0.172
    const double num = m - 1, den = m + 1;
    const double f = num / den;
    const Parts fd = twoProd(f, den);
    const double fLo = ((num - fd.hi) - fd.lo) / den;
    const double z = f * f;
    double q = 1.0 / 23;
    const double inv[] = {1.0 / 21, 1.0 / 19, 1.0 / 17, 1.0 / 15, 1.0 / 13,
                          1.0 / 11, 1.0 / 9,  1.0 / 7,  1.0 / 5,  1.0 / 3};
    for (double c : inv) q = c + z * q;
    const double tail = 2 * f * z * q;
    const Parts s = twoSum(e * kLn2Hi, 2 * f);
    return twoSum(s.hi, s.lo + e * kLn2Lo + 2 * fLo + tail);
}

// x^y when it is a dyadic value of at most 53 bits (the cases that can lie exactly halfway
// between two floats), for x > 0 with an odd part above 1 and y > 0.
bool exactPow(float x, float y, double* out) {
    const uint32_t ux = bitsOf(x), uy = bitsOf(y);
    // x = a 2^b, a odd
    uint32_t a = ux & 0x7fffffu;
    int b = int(ux >> 23);
    if (b == 0) {
        b = 1;
    } else {
        a |= 0x800000u;
    }
    b -= 150;
    while (!(a & 1)) {
        a >>= 1;
        ++b;
    }
    if (a == 1) return false;  // powers of two need no help
    // y = p 2^-j, p odd
    uint32_t p = (uy & 0x7fffffu) | 0x800000u;
    int q = int(uy >> 23) - 150;
    while (!(p & 1)) {
        p >>= 1;
        ++q;
    }
    uint64_t n;  // the integer power of c
    int j = 0;
    if (q >= 0) {
        if (q > 6 || (uint64_t(p) << q) > 40) return false;  // 3^41 > 2^53
        n = uint64_t(p) << q;
    } else {
        j = -q;
        if (j > 3 || p > 40) return false;  // 3^16 > 2^24
        n = p;
    }
    // a must be c^(2^j) and b a multiple of 2^j
    uint64_t c = a;
    for (int i = 0; i < j; ++i) {
        const uint64_t root = uint64_t(sqrtd(double(c)) + 0.5);
        if (root * root != c) return false;
        c = root;
    }
    if (b % (1 << j) != 0) return false;
    uint64_t v = 1;
    for (uint64_t i = 0; i < n; ++i) {
        if (v > (uint64_t(1) << 53) / c) return false;
        v *= c;
    }
    const int64_t e2 = int64_t(b / (1 << j)) * int64_t(n);
    if (e2 < -300 || e2 > 300) return false;  // zero or infinity as a float either way
    *out = double(v) * pow2(int(e2));
    return true;
}

bool isInteger(float y) {
    const float ay = absf(y);
    if (ay >= 0x1p23f) return true;
    return float(int32_t(ay)) == ay;
}
bool isOddInteger(float y) {
    const float ay = absf(y);
    if (ay >= 0x1p24f || !isInteger(y)) return false;
    return int32_t(ay) & 1;
}

float powFloat(float x, float y) {
    if (y == 0 || x == 1) return 1;
    if (isNaN(x) || isNaN(y)) return quiet(isNaN(x) ? x : y);
    const float ax = absf(x);
    if (isInf(y)) {
        if (ax == 1) return 1;
        return (ax < 1) == (y > 0) ? 0.0f : kInf;
    }
    const bool odd = isOddInteger(y);
    if (x == 0) {
        if (y < 0) return odd && negative(x) ? -kInf : kInf;
        return odd ? x : 0.0f;
    }
    if (isInf(x)) {
        const float mag = y < 0 ? 0.0f : kInf;
        return negative(x) && odd ? -mag : mag;
    }
    if (negative(x) && !isInteger(y)) return kNaN;
    const bool neg = negative(x) && odd;
    double v;
    if (!(y > 0 && exactPow(ax, y, &v))) {
        const Parts l = logParts(ax);
        const Parts p = twoProd(y, l.hi);
        const Parts t = twoSum(p.hi, p.lo + double(y) * l.lo);
        if (t.hi > 100) {
            v = 0x1p200;
        } else if (t.hi < -150) {
            v = 0;
        } else {
            v = expParts(t.hi, t.lo);
        }
    }
    return float(neg ? -v : v);
}

float expFloat(float x) {
    if (isNaN(x)) return quiet(x);
    if (x > 100) return kInf;
    if (x < -150) return 0;
    return float(expParts(x, 0));
}

// 2^x = 2^k e^(f ln 2), f = x - k exact.
float exp2Float(float x) {
    if (isNaN(x)) return quiet(x);
    if (x > 200) return kInf;
    if (x < -200) return 0;
    const double k = double(roundToInt(x));
    const double f = double(x) - k;
    const Parts r = twoProd(f, kLn2);
    return float(expKernel(r.hi + (r.lo + f * kLn2Tail)) * pow2(int(k)));
}

float log2Float(float x) {
    if (isNaN(x)) return quiet(x);
    if (x == 0) return -kInf;
    if (negative(x)) return kNaN;
    if (isInf(x)) return x;
    const Parts l = logParts(x);
    const Parts p = twoProd(l.hi, kInvLn2);
    return float(p.hi + (p.lo + l.lo * kInvLn2 + l.hi * kInvLn2Tail));
}

float sinFloat(float x) {
    if (isNaN(x)) return quiet(x);
    if (isInf(x)) return kNaN;
    if (x == 0) return x;  // the series would turn -0 into +0
    double r;
    switch (reduce(x, &r)) {
        case 0:
            return float(sinKernel(r));
        case 1:
            return float(cosKernel(r));
        case 2:
            return float(-sinKernel(r));
        default:
            return float(-cosKernel(r));
    }
}

float cosFloat(float x) {
    if (isNaN(x)) return quiet(x);
    if (isInf(x)) return kNaN;
    double r;
    switch (reduce(x, &r)) {
        case 0:
            return float(cosKernel(r));
        case 1:
            return float(-sinKernel(r));
        case 2:
            return float(-cosKernel(r));
        default:
            return float(sinKernel(r));
    }
}

void sinCosFloat(float x, float* s, float* c) {
    if (isNaN(x) || isInf(x)) {
        *s = *c = isNaN(x) ? quiet(x) : kNaN;
        return;
    }
    if (x == 0) {
        *s = x;
        *c = 1;
        return;
    }
    double r;
    const int n = reduce(x, &r);
    const double sr = sinKernel(r), cr = cosKernel(r);
    const double sv[] = {sr, cr, -sr, -cr}, cv[] = {cr, -sr, -cr, sr};
    *s = float(sv[n]);
    *c = float(cv[n]);
}

float asinFloat(float x) {
    if (isNaN(x)) return quiet(x);
    const double d = x;
    if (d > 1 || d < -1) return kNaN;
    if (x == 0) return x;
    const double s = sqrtd((1 - d) * (1 + d));
    return float(atan2d(d, s, negative(x), false));
}

float acosFloat(float x) {
    if (isNaN(x)) return quiet(x);
    const double d = x;
    if (d > 1 || d < -1) return kNaN;
    if (d == 1) return 0;
    const double s = sqrtd((1 - d) * (1 + d));
    return float(atan2d(s, d, false, negative(x)));
}

float atanFloat(float x) {
    if (isNaN(x)) return quiet(x);
    if (isInf(x)) return float(negative(x) ? -kPio2 : kPio2);
    if (x == 0) return x;
    return float(atan2d(x, 1, negative(x), false));
}

}  // namespace

namespace platform::fmath {

float sin(float x) { return sinFloat(x); }
float cos(float x) { return cosFloat(x); }
void sincos(float x, float* s, float* c) { sinCosFloat(x, s, c); }
float atan(float x) { return atanFloat(x); }
float atan2(float y, float x) { return atan2Float(y, x); }
float asin(float x) { return asinFloat(x); }
float acos(float x) { return acosFloat(x); }
float exp(float x) { return expFloat(x); }
float exp2(float x) { return exp2Float(x); }
float log2(float x) { return log2Float(x); }
float pow(float x, float y) { return powFloat(x, y); }

extern "C" const int ringshot_fmath_linked = 1;

}  // namespace platform::fmath

// The C library's names: a program's own definition takes the place of the shared C library's,
// for every caller, Box2D's shared library too; a static link (the page) takes these first.
extern "C" {
float sinf(float x) { return sinFloat(x); }
float cosf(float x) { return cosFloat(x); }
void sincosf(float x, float* s, float* c) { sinCosFloat(x, s, c); }
float atanf(float x) { return atanFloat(x); }
float atan2f(float y, float x) { return atan2Float(y, x); }
float asinf(float x) { return asinFloat(x); }
float acosf(float x) { return acosFloat(x); }
float expf(float x) { return expFloat(x); }
float exp2f(float x) { return exp2Float(x); }
float log2f(float x) { return log2Float(x); }
float powf(float x, float y) { return powFloat(x, y); }
}
