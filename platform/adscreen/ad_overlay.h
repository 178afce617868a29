#pragma once
// The test-ad screen over a running game, as every backend with a screen keeps it: it follows
// the simulated network (the screen opens when an ad comes up and closes when it has gone),
// takes the pointer and the back key while an ad is up, carries out what the screen answers,
// and draws the ad over the frame.

#include "platform/adscreen/ad_screen.h"
#include "platform/math.h"

namespace platform {

class Engine;
struct DrawList;
struct Sprite;

class AdOverlay {
  public:
    // ads: the network to follow (null: ads are left to the caller and input goes to the game).
    // The engine and the network must outlive the overlay.
    AdOverlay(Engine& engine, SimulatedAdNetwork* ads, AdScreenOptions options = {});
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    // The screen's size in pixels, whenever it changes (a size of nothing is ignored).
    void setScreenSize(Vec2 pixels) { screenSize_ = pixels; }

    // Real time passing, before the engine's frame.
    void advance(float realDt);

    // Input in screen pixels ((0, 0) lower-left). While an ad is up it takes the presses and
    // the back key, and the game gets neither; the game still hears releases, so a press it
    // had before the ad came up ends.
    void pointerPress(Vec2 at);
    void pointerRelease(Vec2 at);
    void backKey();

    // Appends the ad, if one is up, after the engine's frame has been built into the list. An
    // ad shown during this frame is drawn at once, from the start of its fade.
    void draw(DrawList& list);

    const AdScreen& screen() const { return screen_; }

  private:
    void sync();
    void apply(AdScreenAction action);

    Engine* engine_;
    SimulatedAdNetwork* ads_;
    AdScreen screen_;
    Vec2 screenSize_;
    const Sprite* closeIcon_ = nullptr;  // the game's close icon, once it has one
};

}  // namespace platform
