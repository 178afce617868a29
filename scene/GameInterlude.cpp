/*
 * Sends frames and pointer input to the playback while one is active, otherwise to the board if
 * one is set. A run taken from the board's list goes to the watchRun_ callback.
 */
#include "scene/GameInterlude.h"

#include "game/board/DailyBoard.h"
#include "platform/http.h"
#include "scene/Watch.h"

namespace ringshot {

platform::Engine* GameInterlude::engine() {
    if (watch_.active()) return &watch_.engine();
    return board_ && board_->modal() ? &live_ : nullptr;
}

void GameInterlude::frame() {
    // Pumped ahead of the playback check, so network answers keep arriving while a run is watched.
    if (http_) http_->pump();
    if (!watch_.active()) return afterLiveFrame();
    watch_.frame();
    if (!watch_.leaveAsked()) return;
    // With onLeave set, leave() isn't called from here.
    if (onLeave)
        onLeave();
    else
        watch_.leave();
}

void GameInterlude::afterLiveFrame() {
    if (!board_ || watch_.active()) return;
    if (std::optional<std::string> run = board_->takeWatchRun(); run && watchRun_)
        watchRun_(std::move(*run));
}

void GameInterlude::press(platform::Vec2 at) {
    if (watch_.active())
        watch_.press(at);
    else if (board_)
        board_->press(at);
}

void GameInterlude::release(platform::Vec2 at) {
    if (watch_.active())
        watch_.release(at);
    else if (board_)
        board_->release(at);
}

void GameInterlude::back() {
    if (watch_.active())
        watch_.back();
    else if (board_)
        board_->back();
}

}  // namespace ringshot
