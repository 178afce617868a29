#pragma once
// Shared by the desktop tests: skipping without a display, and reading pictures back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/sprite.h"

// GL needs a display; under ./test the binary runs inside xvfb-run.
#define REQUIRE_DISPLAY()                                               \
    do {                                                                \
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) \
            GTEST_SKIP() << "no display: run under xvfb-run -a";        \
    } while (0)

namespace desktop_test {

struct Rgb {
    int r, g, b;
};

inline ::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 3) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r << ", "
           << want.g << ", " << want.b << ")";
}

// Pixels with row 0 at the top, read at engine screen coordinates ((0, 0) lower-left).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Rgb at(float x, float y) const {
        int px = static_cast<int>(x), py = height - 1 - static_cast<int>(y);
        if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1};
        const uint8_t* p = &rgba[(static_cast<size_t>(py) * width + px) * 4];
        return {p[0], p[1], p[2]};
    }
};

inline Rgb rgbOf(platform::Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
            static_cast<int>(c.b * 255 + 0.5f)};
}

// A texture of one premultiplied colour.
inline platform::Texture solidTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b,
                                      uint8_t a = 255, int size = 4) {
    platform::Texture t;
    t.name = name;
    t.id = platform::Texture::nextId();
    t.width = t.height = size;
    for (int i = 0; i < size * size; ++i) t.rgba.insert(t.rgba.end(), {r, g, b, a});
    return t;
}

inline std::string outputPath(const std::string& file) {
    return std::string(RINGSHOT_BINARY_DIR) + "/" + file;
}

}  // namespace desktop_test
