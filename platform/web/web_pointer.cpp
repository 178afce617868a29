/*
 * Merges touches and the mouse into one pointer for the sink. finger_ and mouseHeld_ say who holds
 * it and are never both set, so each press is followed by one release.
 */
#include "platform/web/web_pointer.h"

namespace platform {

void PointerRouter::touchStart(int32_t id, Vec2 css) {
    // During a mouse drag a finger waits its turn.
    if (id < 0 || finger_ >= 0 || mouseHeld_) return;
    finger_ = id;
    sink_->pointerPress(toScreen(css));
}

void PointerRouter::touchMove(int32_t id, Vec2 css) {
    if (id == finger_ && finger_ >= 0) sink_->pointerMove(toScreen(css));
}

void PointerRouter::touchEnd(int32_t id, Vec2 css) {
    // The second test matters when idle: an id of -1 would match finger_.
    if (id != finger_ || finger_ < 0) return;
    finger_ = -1;
    sink_->pointerRelease(toScreen(css));
}

void PointerRouter::touchCancel(int32_t id) {
    if (id != finger_ || finger_ < 0) return;
    finger_ = -1;
    sink_->pointerRelease(last_);
}

void PointerRouter::mouseDown(Vec2 css) {
    if (finger_ >= 0 || mouseHeld_) return;
    mouseHeld_ = true;
    sink_->pointerPress(toScreen(css));
}

void PointerRouter::mouseMove(Vec2 css) {
    // Sent without a held button too, so hovering reaches the sink.
    if (finger_ < 0) sink_->pointerMove(toScreen(css));
}

void PointerRouter::mouseUp(Vec2 css) {
    if (!mouseHeld_) return;
    mouseHeld_ = false;
    sink_->pointerRelease(toScreen(css));
}

void PointerRouter::releaseAll() {
    if (finger_ < 0 && !mouseHeld_) return;
    // Cleared before the sink is called, so a nested releaseAll() does nothing.
    finger_ = -1;
    mouseHeld_ = false;
    sink_->pointerRelease(last_);
}

}  // namespace platform
