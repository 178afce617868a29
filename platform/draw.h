#pragma once
// Draw lists: what a frame shows, as data. The engine fills them; a backend turns them into
// pixels (the headless runtime never asks for them).

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace platform {

struct Texture;

enum class DrawMaterial : uint8_t { Sprite, SdfText };

// One textured quad, corners in drawing order (lower-left, lower-right, upper-right, upper-left).
// Positions are world units for the world list and screen pixels ((0, 0) lower-left) for the UI
// list: every canvas is already mapped onto the screen.
struct DrawQuad {
    const Texture* texture = nullptr;  // null: plain colour
    DrawMaterial material = DrawMaterial::Sprite;
    Vec2 pos[4];
    Vec2 uv[4];
    Color color;            // straight alpha tint; the backend premultiplies
    int32_t sortKey = 0;    // sorting layer and order in layer, higher drawn later
    uint32_t sequence = 0;  // submission order, breaks ties so sorting is stable
    float sdfSoftness = 0;  // SdfText: edge width in atlas units for the current scale
};

// Appends a quad with its corners taken through `m` into the list's space; the caller sets its
// colour and order.
inline DrawQuad& appendQuad(std::vector<DrawQuad>& out, const Texture* texture,
                            DrawMaterial material, const Vec2 (&pos)[4], const Vec2 (&uv)[4],
                            const Affine2& m) {
    DrawQuad& q = out.emplace_back();
    q.texture = texture;
    q.material = material;
    for (int i = 0; i < 4; ++i) {
        q.pos[i] = m.apply(pos[i]);
        q.uv[i] = uv[i];
    }
    return q;
}

struct DrawList {
    Color clearColor{0.1f, 0.1f, 0.12f, 1};
    // World view: centre and half extents in world units.
    Vec2 viewCenter;
    Vec2 viewHalfExtents{2.8125f, 5};
    // UI: the size of the UI list's space, the screen in pixels (the backend maps it onto the
    // framebuffer).
    Vec2 canvasSize{1080, 1920};
    std::vector<DrawQuad> world;
    std::vector<DrawQuad> ui;
    void clear() {
        world.clear();
        ui.clear();
    }
};

}  // namespace platform
