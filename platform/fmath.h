#pragma once
// The float maths whose last bits differ between C libraries (glibc natively, musl in the
// page): sines, cosines, arc tangents, exponentials, logarithms and powers, ours, correctly
// rounded, so a replay ends in the same bits on every build. fmath.cpp also defines the C names
// (sinf, cosf, sincosf, atan2f, exp2f, ...) so the Box2D library and std::sin(float) land here too;
// this header is for calls that should say so, and that a compiler may not fold with its own maths.
//
// Evaluated in double with no fused multiply-add and no call into the C library. Correctly
// rounded but for the rare result within about 2^-54 of halfway between two floats, beyond
// double's reach (a few in a billion for atan2 and pow, none seen for the others): wrong there
// by one unit in the last place, alike on every build.

#include <cstdint>

namespace platform::fmath {

float sin(float x);
float cos(float x);
void sincos(float x, float* s, float* c);
float atan(float x);
float atan2(float y, float x);
float asin(float x);
float acos(float x);
float exp(float x);
float exp2(float x);
float log2(float x);
float pow(float x, float y);

// Referenced by the link of every program (platform/CMakeLists.txt), so the object holding the C
// names is always part of it, whether or not the program's own code calls one.
extern "C" const int ringshot_fmath_linked;

}  // namespace platform::fmath
