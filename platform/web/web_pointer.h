#pragma once
// Touches and the mouse on the canvas, as the engine's single pointer.
//
// The first finger down is the pointer until it lifts; other fingers are ignored. A cancelled
// touch (the browser took the gesture) releases where it was. The mouse counts only while no
// finger is down, so the mouse events some browsers make up after a touch cannot press twice.
// Positions are CSS pixels from the canvas's upper-left corner.

#include <cstdint>

#include "platform/math.h"
#include "platform/web/web_layout.h"

namespace platform {

class Input;

class PointerRouter {
  public:
    explicit PointerRouter(Input& input) : input_(&input) {}

    void setLayout(const CanvasLayout& layout) { layout_ = layout; }
    const CanvasLayout& layout() const { return layout_; }
    // While blocked (an ad covers the game) presses are ignored; moves and releases still count.
    void setBlocked(bool blocked) { blocked_ = blocked; }

    void touchStart(int32_t id, Vec2 css);
    void touchMove(int32_t id, Vec2 css);
    void touchEnd(int32_t id, Vec2 css);
    void touchCancel(int32_t id);

    void mouseDown(Vec2 css);  // left button
    void mouseMove(Vec2 css);
    void mouseUp(Vec2 css);

    // The page lost the pointer (hidden, blurred): a held pointer lets go where it is.
    void releaseAll();

    bool fingerDown() const { return finger_ >= 0; }

  private:
    Vec2 toScreen(Vec2 css) const { return canvasToScreen(layout_, css); }

    Input* input_;
    CanvasLayout layout_;
    int32_t finger_ = -1;  // identifier of the tracked touch
    bool mouseHeld_ = false;
    bool blocked_ = false;
};

}  // namespace platform
