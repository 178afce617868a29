#pragma once
// What a frame draws, shared by the desktop window, the screenshots and the web page.

namespace platform {

class Engine;
class Renderer;
struct DrawList;

// The main camera's world (nothing without a camera) and the UI, into a reused list.
void buildFrameDrawList(Engine& engine, DrawList& list);

// Gives the renderer the distance range of every font atlas the engine knows (the fonts in its
// assets and the UI's default font), so text edges get the right width.
void registerFontAtlases(Engine& engine, Renderer& renderer);

}  // namespace platform
