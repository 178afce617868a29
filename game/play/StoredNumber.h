#pragma once
// A stored number read back within the range the game can use: a hand-edited or damaged
// settings file must not reach arithmetic that cannot hold it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"

// The value under `key` clamped to [lo, hi]; a value outside gives one warning naming the key.
// The caller checks hasKey first.
inline int32_t readStoredNumber(const platform::SettingsStore& settings, platform::Log& log,
                                std::string_view key, int32_t lo, int32_t hi) {
    const int32_t v = settings.getInt(key);
    if (v >= lo && v <= hi) return v;
    const int32_t kept = v < lo ? lo : hi;
    log.warning("settings: \"" + std::string(key) + "\" is " + std::to_string(v) + ", outside " +
                std::to_string(lo) + " to " + std::to_string(hi) + ": read as " +
                std::to_string(kept));
    return kept;
}
