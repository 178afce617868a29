#pragma once
// The engine's vibration patterns (alternating pause and vibration in milliseconds, starting
// with a pause) as navigator.vibrate wants them (alternating vibration and pause, starting with
// a vibration).

#include <cstdint>
#include <span>

namespace platform {

// Writes the browser pattern into `out` and returns its length (0: nothing to play). Negative
// durations count as 0, each is capped at kMaxVibrationMs, and trailing pauses are dropped.
int browserVibrationPattern(std::span<const int64_t> pattern, std::span<int32_t> out);

inline constexpr int64_t kMaxVibrationMs = 10000;

}  // namespace platform
