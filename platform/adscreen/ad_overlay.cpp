/*
 * Lays a simulated ad over a running game and routes input between the two. Time, input and
 * drawing each start with sync(), so the screen matches the network before it is used. The
 * screen's answers go back to the network through apply().
 */
#include "platform/adscreen/ad_overlay.h"

#include <optional>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace platform {

AdOverlay::AdOverlay(Engine& engine, SimulatedAdNetwork* ads, AdScreenOptions options)
    : engine_(&engine), ads_(ads), screen_(options) {}

// Follows the network: the screen opens when an ad comes up and closes when it has gone.
void AdOverlay::sync() {
    if (!ads_) return;
    const std::optional<AdFormat> format = ads_->shownFormat();
    if (!format) {
        if (screen_.isOpen()) screen_.close();
        return;
    }
    if (!screen_.isOpen() || screen_.format() != *format) {
        // Once per ad: the unit id and the player's words are copied here only.
        if (const auto* words = engine_->assets().get<AdScreenWords>("adScreen"))
            screen_.setWords(*words);
        // Must come after setWords(): open() builds the unit line from the words held at that
        // moment.
        if (auto shown = ads_->shownAd()) screen_.open(shown->format, shown->unitId);
        closeIcon_ = engine_->assets().get<Sprite>("iconClose");
    }
    // Passed on at each sync while an ad is up, so after a resize the close button has moved
    // before the next press is tested.
    screen_.setScreenSize(screenSize_);
}

void AdOverlay::apply(AdScreenAction action) {
    // The screen has already closed itself when it answers; if the network still shows the ad, the
    // next sync() reopens it with its clock at zero.
    if (action != AdScreenAction::None && ads_) applyAdScreenAction(action, *ads_);
}

void AdOverlay::advance(float realDt) {
    // An ad first seen here is opened before the step is added: with a 0.2 s fade and a 0.05 s
    // step, it starts at opacity 0.25.
    sync();
    screen_.advance(realDt);
}

void AdOverlay::pointerPress(Vec2 at) {
    sync();
    if (screen_.isOpen())
        screen_.pointerPress(at);
    else
        engine_->input().pointerPress(at);
}

void AdOverlay::pointerRelease(Vec2 at) {
    sync();
    if (screen_.isOpen()) apply(screen_.pointerRelease(at));
    engine_->input().pointerRelease(at);
}

void AdOverlay::backKey() {
    sync();
    if (screen_.isOpen())
        apply(screen_.backKey());
    else
        engine_->input().pressBackKey();
}

void AdOverlay::draw(DrawList& list) {
    sync();
    if (screen_.isOpen()) screen_.draw(list, engine_->ui().defaultFont(), closeIcon_);
}

}  // namespace platform
