/*
 * Holds the out-of-line halves of input recording, random numbers and logging, which share no
 * state with one another. Every random draw goes through nextRaw, which asks a plugged-in source
 * first and otherwise advances the seeded state. Log lines go to the sink if one is set, else to
 * standard error.
 */
#include "platform/services.h"

#include <cstdio>
#include <random>

#include "platform/replay.h"

namespace platform {

// Callers test replay_ first, as it is dereferenced unchecked here. Kinds 0 to 2 are cast
// directly, so they must match the enum's values.
void Input::note(int kind, Vec2 at) {
    if (kind == 3)
        replay_->back();
    else
        replay_->pointer(static_cast<ReplayEvent::Kind>(kind), at);
}

// ---- random: xoroshiro128+ seeded through splitmix64 ----

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// k must stay within 1 to 63, since a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

Random::Random() {
    std::random_device rd;
    seed((uint64_t(rd()) << 32) ^ rd());
}

Random::Random(uint64_t s) { seed(s); }

void Random::seed(uint64_t s) {
    // Each call advances s, so the two words differ and the state can't be all zero, where the
    // generator would stick.
    state_[0] = splitmix(s);
    state_[1] = splitmix(s);
}

uint32_t Random::nextRaw() {
    // An external source leaves state_ untouched, so fingerprint() stands still meanwhile.
    if (external_) return external_->next();
    uint64_t s0 = state_[0], s1 = state_[1];
    uint64_t result = s0 + s1;
    s1 ^= s0;
    state_[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
    state_[1] = rotl(s1, 37);
    return static_cast<uint32_t>(result >> 32);
}

int32_t Random::range(int32_t a, int32_t b) {
    // An empty range consumes no draw.
    if (b <= a) return a;
    // Widened before subtracting, as b - a can overflow 32 bits. With a = 0, b = 10, raw
    // 0x80000000 gives 5.
    uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Multiply-shift keeps the mapping monotone: the lowest raw value gives a, the highest b - 1.
    uint64_t k = (static_cast<uint64_t>(nextRaw()) * n) >> 32;
    return static_cast<int32_t>(a + static_cast<int64_t>(k));
}

float Random::range(float a, float b) {
    // 24 random bits over 2^24 - 1 steps: 0 and 1 are both reachable.
    uint32_t bits = nextRaw() >> 8;
    // Returns b exactly, which the rounded sum below might miss.
    if (bits == 0xFFFFFFu) return b;
    float u = static_cast<float>(bits) / static_cast<float>(0xFFFFFF);
    return a + (b - a) * u;
}

// ---- log ----

const char* Log::levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view message) {
    if (sink_) {
        sink_(level, message);
        return;
    }
    // The precision bounds the print because a string_view need not end in a null.
    std::fprintf(stderr, "%s: %.*s\n", levelName(level), static_cast<int>(message.size()),
                 message.data());
}

}  // namespace platform
