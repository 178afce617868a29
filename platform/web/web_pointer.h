#pragma once
// Touches and the mouse on the canvas, as one pointer.
//
// The first finger down is the pointer until it lifts; other fingers are ignored. A cancelled
// touch (the browser took the gesture) releases where it was. The mouse counts only while no
// finger is down, so the mouse events some browsers make up after a touch cannot press twice.
// Positions come in as CSS pixels from the canvas's upper-left corner and go out as the
// engine's screen pixels.

#include <cstdint>

#include "platform/math.h"
#include "platform/web/web_layout.h"

namespace platform {

// Where the pointer goes: the game's input, or an ad over it. Screen pixels, (0, 0) lower-left.
class PointerSink {
  public:
    virtual ~PointerSink() = default;
    virtual void pointerPress(Vec2 screen) = 0;
    virtual void pointerMove(Vec2 screen) = 0;
    virtual void pointerRelease(Vec2 screen) = 0;
};

class PointerRouter {
  public:
    explicit PointerRouter(PointerSink& sink) : sink_(&sink) {}

    void setLayout(const CanvasLayout& layout) { layout_ = layout; }
    const CanvasLayout& layout() const { return layout_; }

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
    Vec2 toScreen(Vec2 css) { return last_ = canvasToScreen(layout_, css); }

    PointerSink* sink_;
    CanvasLayout layout_;
    Vec2 last_;            // where the pointer was last seen, screen pixels
    int32_t finger_ = -1;  // identifier of the tracked touch
    bool mouseHeld_ = false;
};

}  // namespace platform
