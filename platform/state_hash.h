#pragma once
// A 64-bit hash of a run's state, bit for bit, for replays: the same on every build and every
// run (FNV-1a over little-endian bytes, spelled out, unlike std::hash, which may differ between
// libraries). Floats go in as their raw bits, so one unit in the last place changes it.

#include <cstdint>
#include <cstring>

namespace platform {

class StateHash {
  public:
    static constexpr uint64_t kOffset = 14695981039346656037ull;
    static constexpr uint64_t kPrime = 1099511628211ull;

    void add(uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void add(uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void add(int32_t v) { add(static_cast<uint32_t>(v)); }
    void add(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        add(bits);
    }
    uint64_t value() const { return h_; }

  private:
    void byte(uint8_t b) {
        h_ ^= b;
        h_ *= kPrime;
    }
    uint64_t h_ = kOffset;
};

}  // namespace platform
