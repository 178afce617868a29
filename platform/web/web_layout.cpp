#include "platform/web/web_layout.h"

#include <algorithm>
#include <cmath>

namespace platform {

CanvasLayout layoutCanvas(Vec2 window, float devicePixelRatio) {
    CanvasLayout l;
    const float w = std::max(window.x, 1.0f), h = std::max(window.y, 1.0f);
    float ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    ratio = std::min(ratio, kMaxPixelRatio);
    const float cssWidth = std::min(w, h * kMaxAspect);
    // Whole buffer pixels; the CSS size follows them, so one buffer pixel stays one screen pixel
    // and input maps back exactly.
    l.pixelWidth = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    l.pixelHeight = std::max(1, static_cast<int>(std::lround(h * ratio)));
    l.pixelRatio = ratio;
    l.cssSize = {static_cast<float>(l.pixelWidth) / ratio,
                 static_cast<float>(l.pixelHeight) / ratio};
    return l;
}

Vec2 canvasToScreen(const CanvasLayout& layout, Vec2 css) {
    if (layout.cssSize.x <= 0 || layout.cssSize.y <= 0) return {};
    const float sx = static_cast<float>(layout.pixelWidth) / layout.cssSize.x;
    const float sy = static_cast<float>(layout.pixelHeight) / layout.cssSize.y;
    return {css.x * sx, static_cast<float>(layout.pixelHeight) - css.y * sy};
}

}  // namespace platform
