// Our float sine, cosine and arc tangent (which every program and Box2D call) against the C
// library's, reached in the shared library itself:
//
//   build/bench/ringshot_bench --benchmark_filter=Maths
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>

#include "platform/fmath.h"

namespace {

using Unary = float (*)(float);
using Binary = float (*)(float, float);

void* libm() {
    static void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::abort();
    return handle;
}
template <typename F>
F fromLibm(const char* name) {
    return reinterpret_cast<F>(dlsym(libm(), name));
}

// Angles a game turns through: a few turns either way.
void unary(benchmark::State& state, Unary f) {
    float x = -20, sum = 0;
    for (auto _ : state) {
        sum += f(x);
        x += 0.0137f;
        if (x > 20) x = -20;
    }
    benchmark::DoNotOptimize(sum);
}
void binary(benchmark::State& state, Binary f) {
    float y = -20, sum = 0;
    for (auto _ : state) {
        sum += f(y, 3.5f);
        y += 0.0137f;
        if (y > 20) y = -20;
    }
    benchmark::DoNotOptimize(sum);
}

void MathsSinOurs(benchmark::State& s) { unary(s, platform::fmath::sin); }
void MathsSinGlibc(benchmark::State& s) { unary(s, fromLibm<Unary>("sinf")); }
void MathsCosOurs(benchmark::State& s) { unary(s, platform::fmath::cos); }
void MathsCosGlibc(benchmark::State& s) { unary(s, fromLibm<Unary>("cosf")); }
void MathsAtan2Ours(benchmark::State& s) { binary(s, platform::fmath::atan2); }
void MathsAtan2Glibc(benchmark::State& s) { binary(s, fromLibm<Binary>("atan2f")); }

}  // namespace

BENCHMARK(MathsSinOurs);
BENCHMARK(MathsSinGlibc);
BENCHMARK(MathsCosOurs);
BENCHMARK(MathsCosGlibc);
BENCHMARK(MathsAtan2Ours);
BENCHMARK(MathsAtan2Glibc);
