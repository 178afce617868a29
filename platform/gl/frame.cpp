/*
 * Fills the draw list for a frame and passes font distance ranges to the renderer.
 */
#include "platform/gl/frame.h"

#include "platform/assets.h"
#include "platform/camera.h"
#include "platform/draw_world.h"
#include "platform/engine.h"
#include "platform/font.h"
#include "platform/gl/renderer.h"
#include "platform/ui.h"

namespace platform {

void buildFrameDrawList(Engine& engine, DrawList& list) {
    // The list is reused, so without a camera the last frame's world quads must be cleared or they
    // would be drawn again.
    if (Camera* camera = engine.mainCamera())
        buildWorldDrawList(engine.scene(), *camera, list);
    else
        list.world.clear();
    engine.ui().buildDrawList(list);
}

void registerFontAtlases(Engine& engine, Renderer& renderer) {
    auto add = [&](const Font* font) {
        if (font && font->atlas) renderer.setDistanceRange(*font->atlas, font->distanceRange);
    };
    // Fonts without an atlas are skipped.
    if (const auto* fonts = engine.assets().all<Font>())
        for (const auto& [name, font] : *fonts) add(static_cast<const Font*>(font.get()));
    add(engine.ui().defaultFont());
}

}  // namespace platform
