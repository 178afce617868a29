#pragma once
// The simulated full-screen advertisements, drawn over the game by the desktop and web backends:
// a card marked as a test ad, with a close button, and for rewarded ads a countdown and a
// progress bar.
//
// No window and no network here: the app tells the screen which ad is up, feeds it real time,
// taps and the back key, carries out the action it answers (close, or pay then close) and draws
// it over the frame. Positions are screen pixels with (0, 0) the lower-left corner.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads.h"
#include "platform/draw.h"
#include "platform/math.h"
#include "platform/sprite.h"

namespace platform {

class Font;

struct AdScreenOptions {
    float rewardSeconds = 5;   // a rewarded ad pays after playing this long (real time)
    float fadeSeconds = 0.2f;  // the card's fade-in
};

// What the screen asks of the network.
enum class AdScreenAction : uint8_t {
    None,
    Close,       // closeShown(): no reward
    EarnReward,  // earnReward(): pays, then closes
};

class AdScreen {
  public:
    explicit AdScreen(AdScreenOptions options = {});
    AdScreen(const AdScreen&) = delete;
    AdScreen& operator=(const AdScreen&) = delete;

    // The words it shows from now on.
    void setWords(const AdScreenWords& words);
    const AdScreenWords& words() const { return words_; }

    // An interstitial or rewarded ad came on screen: the clock and the fade start again.
    void open(AdFormat format, std::string_view unitId);
    // The ad went, whoever closed it.
    void close();
    bool isOpen() const { return open_; }
    AdFormat format() const { return format_; }
    const std::string& unitId() const { return unitId_; }

    void setScreenSize(Vec2 pixels);
    Vec2 screenSize() const { return screen_; }
    void advance(float realDt);

    // A tap is a press and a release both on the close button, the press made while the ad was
    // up. Any answer but None closes the screen.
    void pointerPress(Vec2 screen);
    AdScreenAction pointerRelease(Vec2 screen);
    AdScreenAction tap(Vec2 screen);
    // The back key (Escape) does what the close button does.
    AdScreenAction backKey();

    float shownFor() const { return shownFor_; }
    // Rewarded: the countdown has run out.
    bool rewardEarned() const;
    // Rewarded: whole seconds left on the countdown, as shown (0 once earned).
    int secondsLeft() const;
    // The card's fade, 0..1.
    float opacity() const;
    // Where the close button takes taps: its drawn disc and a margin for fingers.
    Rect closeButton() const;

    // Appends the ad (screen pixels, above everything) to list.ui. Text needs a font and is left
    // out without one; the close cross is the icon sprite when given, else drawn here.
    // Allocates nothing once the list has grown to hold a frame.
    void draw(DrawList& list, const Font* font, const Sprite* closeIcon = nullptr) const;

    // The distance-field shapes the card is drawn with (disc, cross, tick); the renderer wants
    // its distance range: renderer.setDistanceRange(shapes(), kShapeDistanceRange).
    const Texture& shapes() const { return shapes_; }
    static constexpr float kShapeDistanceRange = 8;

  private:
    AdScreenAction closeButtonAction();
    float scale() const;

    AdScreenOptions options_;
    AdScreenWords words_;
    std::string countdownBefore_, countdownAfter_;  // the words around the seconds left
    Texture shapes_;
    bool open_ = false;
    AdFormat format_ = AdFormat::Interstitial;
    std::string unitId_;
    std::string unitLine_;  // "Simulated ... · ad unit <id>", made when the ad opens
    Vec2 screen_{1080, 1920};
    float shownFor_ = 0;
    bool pressed_ = false;  // a press on the close button waits for its release
};

// Carries out what the screen asked. False when the network had no such ad on screen.
bool applyAdScreenAction(AdScreenAction action, SimulatedAdNetwork& network);

}  // namespace platform
