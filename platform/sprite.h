#pragma once
// Textures, sprites and the sprite renderer component.

#include <cstdint>
#include <string>
#include <string_view>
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

// An axis-aligned box in world units.
struct QuadBounds {
    Vec2 center;
    Vec2 size;
    Vec2 min() const { return center - size * 0.5f; }
    Vec2 max() const { return center + size * 0.5f; }
    bool contains(Vec2 p) const {
        Vec2 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
    }
};

// Draws a sprite at its object's transform in the world draw list.
class SpriteRenderer : public Component {
  public:
    SpriteRenderer() = default;
    explicit SpriteRenderer(const Sprite* s) : sprite(s) {}

    const Sprite* sprite = nullptr;
    Color color;           // straight alpha tint
    int sortingLayer = 0;  // drawn in layer order, then by order in the layer
    int sortingOrder = 0;
    bool visible = true;

    // The sprite's image size in local units, without the object's scale; (0, 0) without one.
    Vec2 spriteSize() const { return sprite ? sprite->size() : Vec2{}; }
    // World-space box around the drawn quad (scale and rotation included).
    QuadBounds bounds() const;
    // Corners of the drawn quad in world units: lower-left, lower-right, upper-right, upper-left.
    void worldCorners(Vec2 out[4]) const;

    // "color" (r, g, b, a) and "alpha".
    bool animate(std::string_view property, const float* values, int count) override;
};

}  // namespace platform
