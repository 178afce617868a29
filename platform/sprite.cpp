/*
 * Hands out texture ids and works out where a sprite's quad lies in the world. worldCorners sets
 * the pivot at the object's origin and transforms the four corners; bounds then boxes those, so a
 * rotated sprite gets a larger, axis-aligned box.
 */
#include "platform/sprite.h"

#include <algorithm>
#include <atomic>

namespace platform {

uint32_t Texture::nextId() {
    // Atomic, so that textures made on different threads get different ids. Counting from 1 keeps
    // the first ids apart from Texture's default of 0.
    static std::atomic<uint32_t> next{1};
    return next++;
}

void SpriteRenderer::worldCorners(Vec2 out[4]) const {
    Vec2 size = spriteSize();
    Vec2 pivot = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
    float x0 = -pivot.x * size.x, x1 = x0 + size.x;
    float y0 = -pivot.y * size.y, y1 = y0 + size.y;
    const Affine2& m = gameObject().localToWorld();
    out[0] = m.apply({x0, y0});
    out[1] = m.apply({x1, y0});
    out[2] = m.apply({x1, y1});
    out[3] = m.apply({x0, y1});
}

QuadBounds SpriteRenderer::bounds() const {
    Vec2 c[4];
    worldCorners(c);
    Vec2 lo = c[0], hi = c[0];
    for (int i = 1; i < 4; ++i) {
        lo = {std::min(lo.x, c[i].x), std::min(lo.y, c[i].y)};
        hi = {std::max(hi.x, c[i].x), std::max(hi.y, c[i].y)};
    }
    return {(lo + hi) * 0.5f, hi - lo};
}

bool SpriteRenderer::animate(std::string_view property, const float* values, int count) {
    if (property == "color" && count >= 4) {
        color = {values[0], values[1], values[2], values[3]};
        return true;
    }
    if (property == "alpha" && count >= 1) {
        color.a = values[0];
        return true;
    }
    return false;
}

}  // namespace platform
