// The browser-free parts of the web backend: canvas layout, touch routing, settings in the
// browser's storage, vibration patterns.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/web/web_layout.h"
#include "platform/web/web_pointer.h"
#include "platform/web/web_settings.h"
#include "platform/web/web_vibration.h"

using namespace platform;

namespace {

// ---------------- layout ----------------

struct LayoutCase {
    const char* what;
    Vec2 window;
    float ratio;
    int pixelWidth, pixelHeight;
    // Ratio layoutCanvas must settle on: the reported one, capped at 3, or 1 when the report is 0
    // or NaN.
    float usedRatio;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

// "phone, portrait" runs as .../phone_portrait.
std::string caseName(const ::testing::TestParamInfo<LayoutCase>& info) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores here, and names must be unique. A
    // run of other characters becomes one underscore, and one at the start or end is dropped, so
    // "landscape: a 3:4 column" gives landscape_a_3_4_column.
    for (const char* p = info.param.what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

class WebLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WebLayout, FillsPortraitLetterboxesWideAndKeepsWholePixels) {
    const LayoutCase& c = GetParam();
    const CanvasLayout l = layoutCanvas(c.window, c.ratio);
    // Pixel sizes are whole: 412 x 2.625 is 1081.5 and gives 1082, 915 x 2.625 is 2401.875 and
    // gives 2402.
    EXPECT_EQ(l.pixelWidth, c.pixelWidth) << c.what;
    EXPECT_EQ(l.pixelHeight, c.pixelHeight) << c.what;
    EXPECT_FLOAT_EQ(l.pixelRatio, c.usedRatio) << c.what;
    // The CSS size is the buffer at the ratio, never wider or taller than the window.
    EXPECT_FLOAT_EQ(l.cssSize.x * l.pixelRatio, static_cast<float>(l.pixelWidth)) << c.what;
    EXPECT_FLOAT_EQ(l.cssSize.y * l.pixelRatio, static_cast<float>(l.pixelHeight)) << c.what;
    // Rounding up can add half a buffer pixel: 1082 / 2.625 is about 412.19 for a window of 412.
    // The minimum of 1 covers the empty window, whose 2-pixel buffer at ratio 2 is 1 CSS pixel
    // wide.
    EXPECT_LE(l.cssSize.x, std::max(c.window.x, 1.0f) + 0.5f / l.pixelRatio) << c.what;
}

// Windows wider than 3:4 get a column of that shape, so 1280x720 keeps the height and takes 720 x
// 3 / 4 = 540 across. Narrower ones are filled whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebLayout,
    ::testing::Values(
        LayoutCase{"phone, portrait", {412, 915}, 2.625f, 1082, 2402, 2.625f},
        LayoutCase{"9:16 at 3x is the game's own 1080x1920", {360, 640}, 3, 1080, 1920, 3},
        LayoutCase{"landscape: a 3:4 column", {1280, 720}, 1, 540, 720, 1},
        LayoutCase{"tablet portrait, exactly 3:4: fills", {768, 1024}, 2, 1536, 2048, 2},
        LayoutCase{"ratio above 3 is capped", {400, 800}, 4, 1200, 2400, 3},
        LayoutCase{"no ratio reported", {400, 800}, 0, 400, 800, 1},
        LayoutCase{"NaN ratio", {400, 800}, NAN, 400, 800, 1},
        LayoutCase{"a hidden stage of no size", {0, 0}, 2, 2, 2, 2}),
    caseName);

TEST(WebLayout, CanvasPointsMapToLowerLeftScreenPixels) {
    const CanvasLayout l = layoutCanvas({412, 915}, 2.625f);
    // Canvas points count down from the top and screen points up from the bottom, so the canvas
    // origin lands at the full buffer height.
    EXPECT_EQ(canvasToScreen(l, {0, 0}), Vec2(0, static_cast<float>(l.pixelHeight)));
    const Vec2 far = canvasToScreen(l, l.cssSize);
    EXPECT_NEAR(far.x, static_cast<float>(l.pixelWidth), 1e-3f);
    EXPECT_NEAR(far.y, 0, 1e-3f);
    const Vec2 mid = canvasToScreen(l, l.cssSize * 0.5f);
    EXPECT_NEAR(mid.x, l.pixelWidth * 0.5f, 1e-3f);
    EXPECT_NEAR(mid.y, l.pixelHeight * 0.5f, 1e-3f);
    EXPECT_EQ(canvasToScreen(CanvasLayout{}, {5, 5}), Vec2());
}

// ---------------- pointer ----------------

// The game's input as the pointer's destination, as when no ad is up.
struct InputSink : PointerSink {
    Input& input;
    explicit InputSink(Input& i) : input(i) {}
    void pointerPress(Vec2 at) override { input.pointerPress(at); }
    void pointerMove(Vec2 at) override { input.pointerMove(at); }
    void pointerRelease(Vec2 at) override { input.pointerRelease(at); }
};

class WebPointer : public ::testing::Test {
  protected:
    Input input;
    // Declaration order matters: the sink binds to input and the router to the sink, and members
    // are built from top to bottom.
    InputSink sink{input};
    PointerRouter router{sink};
    // At ratio 1, 100x200 is narrower than 3:4 and fills the window, so one CSS pixel is one
    // screen pixel and screen y is 200 minus canvas y.
    void SetUp() override { router.setLayout(layoutCanvas({100, 200}, 1)); }
    // Edges of one engine frame, then the frame ends.
    std::string frame() {
        // The edges must be read before endFrame, which clears them. A press and release within
        // one frame shows both edges and ends as "down up free".
        std::string s = std::string(input.pointerWentDown() ? "down " : "") +
                        (input.pointerWentUp() ? "up " : "") +
                        (input.pointerHeld() ? "held" : "free");
        input.endFrame();
        return s;
    }
};

TEST_F(WebPointer, TheFirstFingerIsThePointerUntilItLifts) {
    router.touchStart(7, {10, 20});
    EXPECT_EQ(input.pointerPosition(), Vec2(10, 180));  // y from the bottom
    EXPECT_EQ(frame(), "down held");
    router.touchStart(8, {90, 190});  // a second finger
    router.touchMove(8, {50, 50});
    router.touchEnd(8, {50, 50});
    EXPECT_EQ(frame(), "held");
    EXPECT_EQ(input.pointerPosition(), Vec2(10, 180));
    router.touchMove(7, {30, 40});
    EXPECT_EQ(input.pointerPosition(), Vec2(30, 160));
    router.touchEnd(7, {35, 45});
    EXPECT_EQ(input.pointerPosition(), Vec2(35, 155));
    EXPECT_EQ(frame(), "up free");
    // The next finger down takes over, whatever its number.
    router.touchStart(8, {1, 2});
    EXPECT_EQ(frame(), "down held");
    EXPECT_TRUE(router.fingerDown());
}

TEST_F(WebPointer, ACancelledTouchReleasesWhereItWas) {
    router.touchStart(1, {10, 20});
    router.touchMove(1, {40, 60});
    // Consumes the press edge, so the next frame can show that the foreign cancel left the pointer
    // just held.
    frame();
    router.touchCancel(2);  // not ours
    EXPECT_EQ(frame(), "held");
    router.touchCancel(1);
    // A cancel carries no position, so the release uses the last move: 200 - 60 = 140.
    EXPECT_EQ(input.pointerPosition(), Vec2(40, 140));
    EXPECT_EQ(frame(), "up free");
}

TEST_F(WebPointer, TheMouseCountsOnlyWithoutAFinger) {
    router.touchStart(1, {10, 10});
    router.mouseDown({80, 80});  // made up by the browser from the touch
    router.mouseMove({80, 80});
    EXPECT_EQ(input.pointerPosition(), Vec2(10, 190));
    router.touchEnd(1, {10, 10});
    // The press was ignored while the finger was down, so this mouse release has nothing to end.
    router.mouseUp({80, 80});
    EXPECT_EQ(frame(), "down up free");  // one tap, not two

    router.mouseMove({5, 5});
    EXPECT_EQ(input.pointerPosition(), Vec2(5, 195));
    router.mouseDown({5, 5});
    router.touchStart(2, {50, 50});  // waits for the mouse
    router.mouseMove({6, 6});
    EXPECT_EQ(frame(), "down held");
    // The mouse still owns the press, so its release and position count although finger 2 is down.
    router.mouseUp({7, 7});
    EXPECT_EQ(input.pointerPosition(), Vec2(7, 193));
    EXPECT_EQ(frame(), "up free");
}

TEST_F(WebPointer, LosingThePageReleasesAHeldPointerOnce) {
    router.releaseAll();
    EXPECT_EQ(frame(), "free");
    router.touchStart(3, {10, 10});
    router.touchMove(3, {20, 30});
    frame();
    router.releaseAll();
    router.releaseAll();
    router.touchEnd(3, {50, 50});  // the lift of the forgotten finger changes nothing
    // Still the last move, 200 - 30 = 170; the late lift at y 50 would have given 150.
    EXPECT_EQ(input.pointerPosition(), Vec2(20, 170));
    EXPECT_EQ(frame(), "up free");
}

// ---------------- settings ----------------

class FakeStorage : public KeyValueStorage {
  public:
    std::map<std::string, std::string, std::less<>> entries;
    bool refuse = false;
    int writes = 0;
    std::optional<std::string> read(std::string_view key) override {
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    bool write(std::string_view key, std::string_view value) override {
        ++writes;
        if (refuse) return false;
        entries[std::string(key)] = std::string(value);
        return true;
    }
    std::vector<std::function<void()>> watchers;  // the storage event's listeners, by page
    void watch(std::string_view, std::function<void()> changed) override {
        watchers.push_back(std::move(changed));
    }
};

class WebSettings : public ::testing::Test {
  protected:
    FakeStorage storage;
    Log log;
    std::vector<std::string> lines;
    void SetUp() override {
        log.setSink([this](LogLevel level, std::string_view m) {
            lines.push_back(std::string(Log::levelName(level)) + ": " + std::string(m));
        });
    }
};

TEST_F(WebSettings, KeepsValuesAcrossPageLoads) {
    {
        // The inner scope destroys the first store, so the second can know the values only through
        // storage.
        WebSettingsStore s(storage, log);
        EXPECT_FALSE(s.hasKey("Best score"));
        s.setInt("Best score", 12);
        s.setInt("Sound mute", 1);
        s.save();
    }
    WebSettingsStore again(storage, log);
    EXPECT_EQ(again.getInt("Best score"), 12);
    EXPECT_EQ(again.getInt("Sound mute"), 1);
    EXPECT_EQ(again.getInt("Missing", -3), -3);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(storage.entries.at("ringshot.settings"), R"({"Best score":12,"Sound mute":1})");
}

TEST_F(WebSettings, SavesOnlyWhatChanged) {
    WebSettingsStore s(storage, log);
    s.save();
    EXPECT_EQ(storage.writes, 0);
    s.setInt("a", 1);
    s.save();
    s.setInt("a", 1);  // the same value
    s.save();
    // Setting an equal value does not mark the store as changed, so the third save is skipped.
    EXPECT_EQ(storage.writes, 1);
}

TEST_F(WebSettings, ARefusingStorageLeavesTheValuesInMemoryWithOneWarning) {
    storage.refuse = true;
    WebSettingsStore s(storage, log);
    s.setInt("Best score", 5);
    s.save();
    s.setInt("Best score", 6);
    s.save();
    EXPECT_TRUE(s.inMemoryOnly());
    EXPECT_EQ(s.getInt("Best score"), 6);
    // Two saves failed, yet the warning is given only the first time.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("warning: this browser refuses to store the settings"),
              std::string::npos);
    // Once storage works again, the next save stores everything.
    storage.refuse = false;
    // No value is set in between: a refused save has to leave the changes pending, or this call
    // would write nothing.
    s.save();
    EXPECT_FALSE(s.inMemoryOnly());
    EXPECT_EQ(storage.entries.at("ringshot.settings"), R"({"Best score":6})");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(WebSettings, BadStoredTextIsReportedAndSkipped) {
    struct Case {
        const char* text;
        std::map<std::string, int32_t, std::less<>> kept;
        const char* warning;  // "" for none
    };
    const Case cases[] = {
        {"{not json", {}, "not valid JSON at byte 1"},
        {"[1, 2]", {}, "expected an object of names and integers"},
        {"", {}, "is empty"},
        {R"({"a": 1, "b": true, "c": 1.5, "d": 4294967296, "e": -2147483648})",
         {{"a", 1}, {"e", std::numeric_limits<int32_t>::min()}},
         R"(skipped "b" is not an integer; "c" is not an integer; "d" is out of the 32-bit range)"},
        {"{}", {}, ""},
        // The browser keeps what the desktop file would: a whole number written as 57.0.
        {R"({"Best score": 57.0})", {{"Best score", 57}}, ""},
    };
    for (const Case& c : cases) {
        lines.clear();
        storage.entries["ringshot.settings"] = c.text;
        WebSettingsStore s(storage, log);
        for (const auto& [key, value] : c.kept) EXPECT_EQ(s.getInt(key, 99), value) << c.text;
        EXPECT_FALSE(s.hasKey("b")) << c.text;
        if (*c.warning) {
            ASSERT_EQ(lines.size(), 1u) << c.text;
            EXPECT_NE(lines[0].find(c.warning), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << c.text;
        }
    }
}

// One value the parser cannot hold costs only its key; what was stored is kept aside before the
// first save replaces it, never lost.
TEST_F(WebSettings, OneUnreadableValueIsSkippedAndTheOriginalKeptAside) {
    const std::string text = R"({"Best score": 40, "x": 1e400, "Sound mute": 1})";
    storage.entries["ringshot.settings"] = text;
    storage.entries["ringshot.settings.corrupt"] = "an earlier copy";
    WebSettingsStore s(storage, log);
    EXPECT_EQ(s.getInt("Best score"), 40);
    EXPECT_EQ(s.getInt("Sound mute"), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(R"(skipped "x" is out of the 32-bit range)"), std::string::npos)
        << lines[0];
    s.setInt("Music mute", 1);
    s.save();
    EXPECT_EQ(storage.entries.at("ringshot.settings.corrupt"), "an earlier copy");
    EXPECT_EQ(storage.entries.at("ringshot.settings.corrupt.1"), text);
    EXPECT_EQ(storage.entries.at("ringshot.settings"),
              R"({"Best score":40,"Music mute":1,"Sound mute":1})");
}

// Two tabs of the game: each saves only what it changed over what the other stored, a best is
// never lowered, and a tab whose best another tab's write undid writes it back.
TEST_F(WebSettings, TwoTabsKeepEachOthersValues) {
    const SettingsMerge highest{SettingsMerge::Kind::Highest, {}};
    WebSettingsStore a(storage, log), b(storage, log);
    for (WebSettingsStore* s : {&a, &b}) s->setMerge("Best score", highest);
    a.setInt("Best score", 2);
    a.save();
    b.setInt("Sound mute", 1);  // b loaded before a scored
    b.save();
    b.setInt("Best score", 1);
    b.save();
    EXPECT_EQ(storage.entries.at("ringshot.settings"), R"({"Best score":2,"Sound mute":1})");

    // A write that had not yet seen a's (the two crossed): a's storage event puts it back.
    a.setInt("Best score", 5);
    a.save();
    storage.entries["ringshot.settings"] = R"({"Best score":2,"Sound mute":0})";
    for (auto& changed : storage.watchers) changed();
    EXPECT_EQ(storage.entries.at("ringshot.settings"), R"({"Best score":5,"Sound mute":0})");
    // Storage cleared by the player: nothing is written back.
    storage.entries.clear();
    for (auto& changed : storage.watchers) changed();
    EXPECT_TRUE(storage.entries.empty());
    EXPECT_TRUE(lines.empty());
}

// Kept runs in two tabs: the best run goes with the best it set, and a tab whose best and run
// another tab's crossed write undid writes both back.
TEST_F(WebSettings, TwoTabsKeepTheBestRunWithTheBest) {
    const SettingsMerge highest{SettingsMerge::Kind::Highest, {}};
    const SettingsMerge run{SettingsMerge::Kind::Newer, {}, INT32_MAX, "Best score"};
    WebSettingsStore a(storage, log), b(storage, log);
    for (WebSettingsStore* s : {&a, &b}) {
        s->setMerge("Best score", highest);
        s->setMerge("Best run", run);
    }
    a.setInt("Best score", 9);
    a.setString("Best run", "r9");
    a.save();
    b.setInt("Best score", 4);
    b.setString("Best run", "r4");
    b.setString("Last run", "r4");
    b.save();
    EXPECT_EQ(storage.entries.at("ringshot.settings"),
              R"({"Best run":"r9","Best score":9,"Last run":"r4"})");
    // A write that had not seen a's (nor kept b's last run): both tabs put theirs back.
    storage.entries["ringshot.settings"] = R"({"Best run":"r4","Best score":4})";
    for (auto& changed : storage.watchers) changed();
    EXPECT_EQ(storage.entries.at("ringshot.settings"),
              R"({"Best run":"r9","Best score":9,"Last run":"r4"})");
    WebSettingsStore c(storage, log);
    std::string text;
    ASSERT_TRUE(c.getString("Best run", text));
    EXPECT_EQ(text, "r9");
    EXPECT_TRUE(lines.empty());
}

// ---------------- vibration ----------------

TEST(WebVibration, PauseFirstPatternsBecomeVibrationFirst) {
    struct Case {
        // In the engine's list even positions are pauses and odd ones vibrations, in milliseconds;
        // in the browser's it is the other way round.
        std::vector<int64_t> engine;
        std::vector<int32_t> browser;
    };
    // In the clamped case -5 becomes 0, which counts as no leading pause, and 20000 becomes the
    // limit kMaxVibrationMs.
    const Case cases[] = {
        {{0, 40}, {40}},                  // no pause first
        {{20, 40}, {0, 20, 40}},          // a pause first: an empty vibration before it
        {{0, 30, 50, 30}, {30, 50, 30}},  // vibrate, pause, vibrate
        {{0, 30, 100}, {30}},             // a trailing pause is dropped
        {{0, 30, 100, 0}, {30}},          // ... and an empty last vibration with it
        {{-5, 20000}, {static_cast<int32_t>(kMaxVibrationMs)}},  // clamped both ways
        {{100}, {}},                                             // only a pause
        {{}, {}},
    };
    for (const Case& c : cases) {
        int32_t out[8] = {};
        const int n = browserVibrationPattern(c.engine, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.browser)
            << ::testing::PrintToString(c.engine);
    }
    // A pattern longer than the buffer is cut, never overrun.
    const std::vector<int64_t> longPattern(40, 10);
    // The 40 entries start with a pause, so the full result would need 41 with the empty vibration
    // in front; only 4 fit.
    int32_t small[4] = {};
    EXPECT_LE(browserVibrationPattern(longPattern, small), 4);
}

}  // namespace
