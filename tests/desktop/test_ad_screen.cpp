// The simulated full-screen ads: what taps, the back key and time ask of the network, the card
// drawn offscreen, and the window app handing its input to an ad on screen.
#include <stb/stb_image.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "desktop_test.h"
#include "platform/ads.h"
#include "platform/adscreen/ad_overlay.h"
#include "platform/adscreen/ad_screen.h"
#include "platform/alloc/allocation_counter.h"
#include "platform/assets.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/screenshot.h"
#include "platform/engine.h"
#include "platform/font.h"
#include "platform/gl/renderer.h"

using namespace platform;
using namespace desktop_test;

namespace {

// The size the card's layout is drawn for: its scale factor is 1 here, so the close button comes
// out 168 units wide.
constexpr Vec2 kPhone{1080, 1920};

Vec2 centreOf(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// Sets the size before opening and hands back the same object, so a test can chain advance() onto
// it. The fade and any countdown start from zero.
AdScreen& opened(AdScreen& screen, AdFormat format, Vec2 size = kPhone) {
    screen.setScreenSize(size);
    screen.open(format, "test-unit");
    return screen;
}

// Each row drives a fresh screen and states the one action it may return. The rows split a tap
// into its press and release, because both have to land on the button of the same ad.
TEST(AdScreenInput, OnlyATapOnTheCloseButtonOrTheBackKeyClosesAnInterstitial) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer; the result
        // travels back through the second parameter.
        void (*act)(AdScreen&, AdScreenAction&);
        AdScreenAction expected;
    };
    const Case cases[] = {
        {"tap on the button",
         [](AdScreen& s, AdScreenAction& a) { a = s.tap(centreOf(s.closeButton())); },
         AdScreenAction::Close},
        {"back key", [](AdScreen& s, AdScreenAction& a) { a = s.backKey(); },
         AdScreenAction::Close},
        {"tap in the middle", [](AdScreen& s, AdScreenAction& a) { a = s.tap(kPhone * 0.5f); },
         AdScreenAction::None},
        {"tap just left of the button",
         [](AdScreen& s, AdScreenAction& a) {
             // Two units outside the left edge at mid-height, so only the horizontal bound decides
             // the outcome.
             const Rect b = s.closeButton();
             a = s.tap({b.x - 2, b.y + b.h / 2});
         },
         AdScreenAction::None},
        {"press on the button, release away",
         [](AdScreen& s, AdScreenAction& a) {
             s.pointerPress(centreOf(s.closeButton()));
             a = s.pointerRelease(kPhone * 0.5f);
         },
         AdScreenAction::None},
        {"press away, release on the button",
         [](AdScreen& s, AdScreenAction& a) {
             s.pointerPress(kPhone * 0.5f);
             a = s.pointerRelease(centreOf(s.closeButton()));
         },
         AdScreenAction::None},
        {"press before the ad came up, release on the button",
         [](AdScreen& s, AdScreenAction& a) {
             // The press happens while no ad is open, at the place where the button will be.
             // Opening must not inherit it, or a finger already down in the game would close the
             // ad on release.
             s.close();
             s.pointerPress(centreOf(s.closeButton()));
             s.open(AdFormat::Interstitial, "test-unit");
             a = s.pointerRelease(centreOf(s.closeButton()));
         },
         AdScreenAction::None},
    };
    for (const Case& c : cases) {
        AdScreen screen;
        opened(screen, AdFormat::Interstitial).advance(1);
        AdScreenAction action = AdScreenAction::None;
        c.act(screen, action);
        EXPECT_EQ(action, c.expected) << c.what;
        // The screen closes itself when it answers Close, and stays open on None; the caller does
        // not have to close it.
        EXPECT_EQ(screen.isOpen(), c.expected == AdScreenAction::None) << c.what;
        // Once closed, nothing more comes of the button.
        if (!screen.isOpen()) {
            EXPECT_EQ(screen.tap(centreOf(screen.closeButton())), AdScreenAction::None);
        }
    }
}

// Closing is allowed at any moment; only the answer changes, from Close to EarnReward, once the
// countdown has reached zero. Button and back key follow the same rule.
TEST(AdScreenInput, RewardedPaysOnlyWhenClosedAfterItsCountdown) {
    struct Case {
        float watched;
        bool backKey;
        int secondsLeft;
        AdScreenAction expected;
    };
    // Seconds left are rounded up from a 5 second countdown: after 0.5 s, 4.5 remain and show as
    // 5; after 4.25 s, 0.75 remains and shows as 1. So 0 appears only when the reward is really
    // earned, and watching 9 s does not take it below 0.
    const Case cases[] = {
        {0, false, 5, AdScreenAction::Close},     {0.5f, false, 5, AdScreenAction::Close},
        {4.25f, true, 1, AdScreenAction::Close},  {5, false, 0, AdScreenAction::EarnReward},
        {9, true, 0, AdScreenAction::EarnReward},
    };
    for (const Case& c : cases) {
        AdScreen screen;
        opened(screen, AdFormat::Rewarded);
        // Real time arrives in frames (of a length that adds up exactly).
        for (float t = 0; t < c.watched; t += 0.25f) screen.advance(0.25f);
        EXPECT_EQ(screen.secondsLeft(), c.secondsLeft) << c.watched;
        EXPECT_EQ(screen.rewardEarned(), c.secondsLeft == 0) << c.watched;
        const AdScreenAction action =
            c.backKey ? screen.backKey() : screen.tap(centreOf(screen.closeButton()));
        EXPECT_EQ(action, c.expected) << c.watched << (c.backKey ? " s, back key" : " s, tap");
    }

    // The countdown length comes from the options passed to the constructor; the rows above use
    // the default.
    AdScreen shorter({.rewardSeconds = 2});
    opened(shorter, AdFormat::Rewarded);
    EXPECT_EQ(shorter.secondsLeft(), 2);
    shorter.advance(2);
    EXPECT_TRUE(shorter.rewardEarned());
}

TEST(AdScreenInput, FadesInAndKeepsItsCloseButtonInTheTopRightCornerOfAnyScreen) {
    AdScreen screen;
    opened(screen, AdFormat::Interstitial);
    EXPECT_EQ(screen.opacity(), 0);
    // Half opacity after 0.1 s means a fade of 0.2 s. The next step brings the total to 0.3 s,
    // which must stop at exactly 1 and not run past it.
    screen.advance(0.1f);
    EXPECT_NEAR(screen.opacity(), 0.5f, 1e-4f);
    screen.advance(0.2f);
    EXPECT_EQ(screen.opacity(), 1);

    for (Vec2 size : {Vec2{360, 640}, Vec2{1080, 1920}, Vec2{1170, 2532}, Vec2{1600, 900}}) {
        screen.setScreenSize(size);
        const Rect b = screen.closeButton();
        // The smaller of the two ratios, so the layout fits both ways. On 1600 x 900 the ratios
        // are 1.48 and 0.47; the height wins and the button is 168 * 0.46875 = 78.75 wide.
        const float s = std::min(size.x / 1080, size.y / 1920);
        EXPECT_GE(b.x, size.x * 0.75f) << size.x << "x" << size.y;
        // y grows upwards, so a large y is near the top edge and b.y + b.h is the button's upper
        // side.
        EXPECT_GE(b.y, size.y * 0.75f) << size.x << "x" << size.y;
        EXPECT_LE(b.x + b.w, size.x) << size.x << "x" << size.y;
        EXPECT_LE(b.y + b.h, size.y) << size.x << "x" << size.y;
        EXPECT_NEAR(b.w, 168 * s, 0.01f) << "scales with the screen";
    }
}

// A real ad through the simulated network: what each answer of the screen pays.
TEST(AdScreenInput, ItsActionsCloseTheNetworksAdWithOrWithoutTheReward) {
    for (const AdScreenAction action : {AdScreenAction::Close, AdScreenAction::EarnReward}) {
        SimulatedAdNetwork network;
        auto ad = network.createRewarded("test-rewarded");
        int rewards = 0, closes = 0;
        ad->onUserEarnedReward.subscribe([&](RewardedAd&, const Reward&) { ++rewards; });
        ad->onAdClosed.subscribe([&](RewardedAd&) { ++closes; });
        ad->load({});
        // Events are pumped after load() and again after the action, so the counters are read only
        // once the network has had its chance to call back.
        network.pumpEvents();
        ad->show();
        ASSERT_TRUE(network.shownFormat().has_value());
        EXPECT_TRUE(applyAdScreenAction(action, network));
        network.pumpEvents();
        EXPECT_EQ(rewards, action == AdScreenAction::EarnReward ? 1 : 0);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(network.shownFormat().has_value());
        // The return value tells whether there was an ad to act on, so repeating the action after
        // the close reports false.
        EXPECT_FALSE(applyAdScreenAction(action, network)) << "nothing is on screen any more";
    }
}

TEST(AdScreenInput, AnAdOpensInThePlayersWords) {
    SimulatedAdNetwork network;
    EngineServices services;
    services.ads = &network;
    Engine engine(services);
    AdOverlay overlay(engine, &network);
    EXPECT_EQ(overlay.screen().words().title, "TEST ADVERTISEMENT") << "English without a scene";
    // What the scene leaves in the assets, in the player's language.
    AdScreenWords tr;
    tr.title = "TEST REKLAMI";
    tr.rewardIn = "Odule {seconds} sn";
    // Added after the overlay was built, so the words have to be looked up when an ad opens;
    // reading them once in the constructor would leave the English ones.
    engine.assets().add<AdScreenWords>("adScreen", tr);
    auto ad = network.createInterstitial("test-interstitial");
    ad->load({});
    network.pumpEvents();
    ad->show();
    // The overlay is advanced between show() and the checks, as that step is where it can take up
    // the ad the network now shows.
    overlay.advance(0.1f);
    ASSERT_TRUE(overlay.screen().isOpen());
    EXPECT_EQ(overlay.screen().words().title, "TEST REKLAMI");
    EXPECT_EQ(overlay.screen().words().rewardIn, tr.rewardIn);
}

// A font with only '?' and 'x': every other character is drawn as '?', which is all the layout
// needs.
Font questionMarkFont(const Texture& atlas) {
    Font f;
    // The font keeps a pointer to the atlas, so the caller's texture must outlive the returned
    // font.
    f.atlas = &atlas;
    f.addGlyph({'?', {0, 0, 1, 1}, {30, 40}, {0, 34}, 28});
    f.addGlyph({'x', {0, 0, 1, 1}, {30, 30}, {0, 26}, 28});
    return f;
}

TEST(AdScreenDrawing, DrawsOverEverythingAndAllocatesNothingOnceWarm) {
    const Texture atlas = solidTexture("atlas", 255, 255, 255);
    const Font font = questionMarkFont(atlas);
    AdScreen screen;
    DrawList list;
    list.ui.resize(3);  // the game's own UI, already there
    screen.draw(list, &font);
    EXPECT_EQ(list.ui.size(), 3u) << "nothing drawn while closed";

    opened(screen, AdFormat::Rewarded).advance(0.15f);
    screen.draw(list, &font);  // warm, part way through its fade
    ASSERT_GT(list.ui.size(), 3u);
    for (size_t i = 3; i < list.ui.size(); ++i) {
        // The highest sort key puts the card above the game's UI. With all its keys equal, the
        // rising sequence numbers are what keep the card's own parts in order.
        EXPECT_EQ(list.ui[i].sortKey, std::numeric_limits<int32_t>::max());
        if (i > 3) {
            EXPECT_GT(list.ui[i].sequence, list.ui[i - 1].sequence);
        }
    }
    const size_t countdownQuads = list.ui.size();

    // Frames through the countdown and past it: changing digits, then the earned state.
    const uint64_t before = heapAllocationCount();
    // 400 frames at 1/60 s are about 6.7 s, enough to pass the default 5 second countdown and draw
    // the earned card too.
    for (int frame = 0; frame < 400; ++frame) {
        // Drops the previous frame's card but keeps the game's three entries; otherwise the list
        // would grow every frame and have to allocate.
        list.ui.resize(3);
        screen.advance(1.0f / 60);
        screen.draw(list, &font);
    }
    EXPECT_EQ(heapAllocationCount() - before, 0u);
    EXPECT_TRUE(screen.rewardEarned());
    EXPECT_NE(list.ui.size(), countdownQuads) << "the earned card differs from the countdown";
}

// The UI font the build bakes, read without the content library. False when it is not there
// (then the card is drawn without its texts).
bool loadBakedFont(Texture& atlas, Font& font) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* grey = stbi_load(RINGSHOT_BINARY_DIR "/content/font-main.png", &w, &h, &channels, 1);
    std::ifstream json(RINGSHOT_BINARY_DIR "/content/font-main.json");
    // Either file may be the missing one, so the pixels are freed here if only the JSON failed to
    // open.
    if (!grey || !json) {
        if (grey) stbi_image_free(grey);
        return false;
    }
    atlas.name = "font";
    atlas.id = Texture::nextId();
    atlas.width = w;
    atlas.height = h;
    atlas.sdf = true;
    // The single grey channel is copied into all four, giving w * h * 4 bytes.
    for (int i = 0; i < w * h; ++i) atlas.rgba.insert(atlas.rgba.end(), 4, grey[i]);
    stbi_image_free(grey);
    DataIssues issues;
    // The loaded font refers to this atlas, so the caller has to keep both together. Malformed
    // JSON makes parse() throw instead of returning false.
    auto loaded = Font::loadFromJson(nlohmann::json::parse(json), &atlas, issues);
    if (!loaded) return false;
    font = std::move(*loaded);
    return true;
}

class AdScreenPicture : public ::testing::Test {
  protected:
    static constexpr int kWidth = 540, kHeight = 960;
    // Declared before the font, which points into it, so it is destroyed after it.
    Texture atlas;
    Font font;
    bool hasFont = false;
    OffscreenTarget target;

    void SetUp() override {
        // Skipping returns from SetUp before any GL work, and GoogleTest then does not run the
        // test body. A failed ASSERT below has the same effect.
        REQUIRE_DISPLAY();
        hasFont = loadBakedFont(atlas, font);
        std::string error;
        ASSERT_TRUE(target.open(kWidth, kHeight, error)) << error;
    }

    // The ad over a plain game frame, written as a PNG to look at and read back.
    Picture shoot(AdScreen& screen, const std::string& file) {
        // Distance ranges are set per texture and before rendering: one for the font's atlas, if
        // it loaded, and one for the shapes the screen itself holds.
        if (hasFont) target.renderer().setDistanceRange(atlas, font.distanceRange);
        target.renderer().setDistanceRange(screen.shapes(), AdScreen::kShapeDistanceRange);
        DrawList list;
        list.clearColor = {0.1f, 0.1f, 0.12f, 1};
        // The canvas matches the target's size, so one layout unit is one pixel and Picture::at
        // can use the same coordinates.
        list.canvasSize = {kWidth, kHeight};
        screen.draw(list, hasFont ? &font : nullptr);
        target.render(list);
        Picture p;
        p.width = kWidth;
        p.height = kHeight;
        std::string error;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this function
        // returns a Picture.
        EXPECT_TRUE(target.readPixels(p.rgba, error)) << error;
        EXPECT_TRUE(writePng(outputPath(file), kWidth, kHeight, p.rgba, error)) << error;
        return p;
    }

    // A point of the 1080 x 1920 layout on this half-size screen.
    static Vec2 page(float x, float y) { return {x / 2, y / 2}; }
};

TEST_F(AdScreenPicture, TheCardCoversTheGameInTheAdsColours) {
    AdScreen screen;
    opened(screen, AdFormat::Interstitial, {kWidth, kHeight}).advance(1);
    Picture p = shoot(screen, "ad-interstitial.png");
    const Rgb backdrop{64, 107, 242};  // the interstitial's blue
    EXPECT_TRUE(near(p.at(20, 20), backdrop));
    EXPECT_TRUE(near(p.at(kWidth - 20, kHeight * 0.6f), backdrop));
    // page(150, 360) is (75, 180) on this screen, which at() reads from row 960 - 1 - 180 = 779.
    EXPECT_TRUE(near(p.at(page(150, 360).x, page(150, 360).y), {255, 255, 255})) << "the card";
    EXPECT_TRUE(near(p.at(page(600, 1350).x, page(600, 1350).y), {204, 235, 255})) << "its sky";
    const Vec2 close = centreOf(screen.closeButton());
    // The button is 84 pixels wide at half scale, so 20 above its centre is still well inside it.
    EXPECT_TRUE(near(p.at(close.x, close.y + 20), {255, 255, 255})) << "the close button";
}

TEST_F(AdScreenPicture, RewardedShowsItsProgressThenTheReward) {
    AdScreen screen;
    opened(screen, AdFormat::Rewarded, {kWidth, kHeight});
    // 25 steps of 0.1 s make 2.5 of the 5 seconds. The samples at x = 300 and x = 800 then lie on
    // either side of the bar's filled end.
    for (int i = 0; i < 25; ++i) screen.advance(0.1f);  // half way
    Picture half = shoot(screen, "ad-rewarded.png");
    const Rgb purple{125, 82, 227}, track{230, 227, 245}, green{51, 184, 112};
    EXPECT_TRUE(near(half.at(20, 20), purple));
    EXPECT_TRUE(near(half.at(page(300, 436).x, page(300, 436).y), purple)) << "bar, filled part";
    EXPECT_TRUE(near(half.at(page(800, 436).x, page(800, 436).y), track)) << "bar, the rest";

    // Brings the total to about 5.5 s, past the countdown with room for rounding in the sums of
    // 0.1.
    for (int i = 0; i < 30; ++i) screen.advance(0.1f);
    Picture done = shoot(screen, "ad-rewarded-earned.png");
    EXPECT_TRUE(near(done.at(page(800, 436).x, page(800, 436).y), green)) << "a full green bar";
}

// The window app: while an ad is up the game gets no presses and no back key, and the ad's
// button closes it through the network.
class RewardedWatcher : public Component {
  public:
    // Set by the test after the component is added and before run(); update() uses it without a
    // check.
    DesktopApp* app = nullptr;
    bool viaBackKey = false;
    std::shared_ptr<RewardedAd> ad;
    bool rewarded = false, closed = false, gamePressed = false, gameBack = false;
    int coveredFrames = 0;

    void start() override {
        ad = engine().ads().createRewarded("test-rewarded");
        // Shows the ad as soon as it has loaded. All handlers are subscribed before load(), so no
        // event can come before its listener.
        ad->onAdLoaded.subscribe([](RewardedAd& a) { a.show(); });
        ad->onUserEarnedReward.subscribe([this](RewardedAd&, const Reward&) { rewarded = true; });
        ad->onAdClosed.subscribe([this](RewardedAd&) { closed = true; });
        ad->load({});
    }
    void update() override {
        if (closed) return engine().quit();
        const AdScreen& screen = app->adScreen();
        if (!screen.isOpen()) return;
        ++coveredFrames;
        // Presses and the back key meant for the game do not get through.
        app->pointerPressed(engine().screenSize() * 0.5f);
        // Accumulated over all covered frames, so a single press that slips through is enough to
        // fail the test.
        gamePressed |= engine().input().pointerHeld();
        app->pointerReleased(engine().screenSize() * 0.5f);
        if (coveredFrames < 3) return;
        if (viaBackKey) {
            // Waits until the reward is earned before pressing back, and returns either way, so
            // the button is never tapped in this mode.
            if (screen.rewardEarned()) {
                app->backPressed();
                gameBack |= engine().input().backKeyDown();
            }
            return;
        }
        const Vec2 button = centreOf(screen.closeButton());
        // Comes on the third covered frame, about 0.05 s in at 60 frames a second. The expected
        // forfeit depends on that being earlier than the 0.2 s countdown.
        app->pointerPressed(button);
        app->pointerReleased(button);
    }
};

TEST(AdScreenWindow, TheAdTakesTheInputAndClosesThroughTheNetwork) {
    REQUIRE_DISPLAY();
    for (const bool viaBackKey : {false, true}) {
        // Services, engine and app are declared in order of dependence, so they are destroyed in
        // reverse and nothing outlives what it refers to.
        DesktopServices services{nullptr, outputPath("ad-screen-settings.json")};
        Engine engine{services.engineServices()};
        DesktopOptions options;
        options.width = 180;
        options.height = 320;
        options.ads = &services.ads();
        options.adScreen.rewardSeconds = 0.2f;
        options.quitAfterSeconds = 5;  // should the ad never close
        DesktopApp app(engine, options);
        auto& watcher = engine.scene().createObject("Ads").addComponent<RewardedWatcher>();
        watcher.app = &app;
        watcher.viaBackKey = viaBackKey;
        EXPECT_EQ(app.run(), 0);
        // Needed besides the exit code, because the five second limit can also end the run.
        EXPECT_TRUE(watcher.closed) << "back key: " << viaBackKey;
        // The button right away forfeits the reward; the back key once it was earned pays it.
        EXPECT_EQ(watcher.rewarded, viaBackKey);
        EXPECT_FALSE(watcher.gamePressed);
        EXPECT_FALSE(watcher.gameBack);
        // Shows that the checks inside the covered branch really ran; without it, the two false
        // flags above would also hold if no ad had ever appeared.
        EXPECT_GE(watcher.coveredFrames, 3);
        EXPECT_FALSE(services.ads().shownFormat().has_value());
    }
}

}  // namespace
