#include "platform/web/web_vibration.h"

#include <algorithm>

namespace platform {

int browserVibrationPattern(std::span<const int64_t> pattern, std::span<int32_t> out) {
    // The browser's pattern starts with a vibration: a leading pause becomes a zero-length one.
    int n = 0;
    auto put = [&](int64_t ms) {
        if (n < static_cast<int>(out.size()))
            out[static_cast<size_t>(n++)] =
                static_cast<int32_t>(std::clamp<int64_t>(ms, 0, kMaxVibrationMs));
    };
    size_t i = 0;
    if (!pattern.empty() && pattern[0] <= 0)
        i = 1;  // no pause first: start with the first vibration
    else if (!pattern.empty())
        put(0);
    for (; i < pattern.size(); ++i) put(pattern[i]);
    // Nothing after the last vibration matters; a pattern of pauses alone plays nothing.
    // (Even places are vibrations, odd places pauses.)
    while (n > 0 && (n % 2 == 0 || out[static_cast<size_t>(n - 1)] == 0)) --n;
    return n;
}

}  // namespace platform
