#pragma once
// Where the game's canvas sits in the browser window, and how pointer positions map onto it.
//
// The game is portrait: in a portrait window (a phone) the canvas fills the whole window; a
// window wider than kMaxAspect gets a centred column of that shape with bars either side. The
// canvas holds devicePixelRatio pixels per CSS pixel, so it is as sharp as the screen.

#include "platform/math.h"

namespace platform {

struct CanvasLayout {
    Vec2 cssSize;        // the canvas on the page (the page centres it), CSS pixels
    int pixelWidth = 0;  // the drawing buffer
    int pixelHeight = 0;
    float pixelRatio = 1;  // buffer pixels per CSS pixel actually used
};

// Widest canvas shape, width over height: anything wider is letterboxed.
inline constexpr float kMaxAspect = 3.0f / 4.0f;
// Phones report up to 4; beyond 3 the extra pixels cost fill rate nobody sees.
inline constexpr float kMaxPixelRatio = 3.0f;

// The layout for a window of `window` CSS pixels at a device pixel ratio.
CanvasLayout layoutCanvas(Vec2 window, float devicePixelRatio);

// A point in CSS pixels from the canvas's upper-left corner to the engine's screen pixels:
// buffer pixels, (0, 0) the lower-left corner.
Vec2 canvasToScreen(const CanvasLayout& layout, Vec2 css);

}  // namespace platform
