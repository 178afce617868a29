#pragma once
// The player's moves that the native benchmark, the page's benchmark and the tests repeat, in
// world units from the start station: the same numbers wherever a figure is compared.

#include <cmath>

#include "platform/math.h"

namespace testkit {

// Aiming: the pointer held below the station, swaying sideways a little more each frame.
struct Sway {
    float t = 0;
    platform::Vec2 next(platform::Vec2 station) {
        t += 0.05f;
        return station + platform::Vec2{0.3f * platform::fmath::sin(t), -1.2f};
    }
};

// Flying: a hard pull straight down, which throws the ball high so it flies for many frames.
inline constexpr platform::Vec2 kLaunchPull{0.05f, -2.5f};

}  // namespace testkit
