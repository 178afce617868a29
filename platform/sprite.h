#pragma once
// Textures, sprites and the sprite renderer component.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

// Pixels kept on the CPU until a backend uploads them. id is unique per texture.
struct Texture {
    std::string name;
    uint32_t id = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // premultiplied alpha, row 0 at the top; may be empty headless
    bool sdf = false;           // a signed-distance atlas (text)
    uint32_t version = 0;       // bumped when pixels change, so backends re-upload
    static uint32_t nextId();
};

// A region of a texture drawn as a quad. size() is the image size in local units.
struct Sprite {
    std::string name;
    const Texture* texture = nullptr;
    Rect uv{0, 0, 1, 1};  // in texture space, 0..1, y downward from the top row
    Vec2 sizePixels{100, 100};
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    Vec2 size() const { return sizePixels / pixelsPerUnit; }
};

}  // namespace platform
