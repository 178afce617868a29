// The headless runtime: trace lines, recorded effects in order, driving frames and input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/app_host.h"
#include "platform/headless.h"

using namespace platform;
namespace fs = std::filesystem;

using K = TraceEvent::Kind;

// Each event is given as kind, name, second text and number, and which of these reach the line
// depends on the kind. A text event leaves out its object path, and an ad show prints the ad's
// type but not its unit id.
TEST(Headless, TraceLines) {
    struct Case {
        TraceEvent event;
        const char* line;
    };
    // Volumes are rounded to three decimals and lose trailing zeros: 0.35f widened to double is
    // slightly under 0.35 yet prints as 0.35, and 0.1256 prints as 0.126. The setting of
    // -2147483648, the lowest 32-bit integer, must print in full, without an exponent. Quotes and
    // line breaks inside a text are escaped, so an event stays on one line.
    const Case cases[] = {
        {{K::Trigger, "Shoot", "", 0}, R"(trace: trigger "Shoot")"},
        {{K::Bool, "Aiming", "", 1}, R"(trace: bool "Aiming" true)"},
        {{K::Bool, "Aiming", "", 0}, R"(trace: bool "Aiming" false)"},
        {{K::AudioStart, "Bounce", "", 0}, R"(trace: audio start "Bounce")"},
        {{K::AudioStop, "Music", "", 0}, R"(trace: audio stop "Music")"},
        {{K::AudioVolume, "Music", "", double(0.35f)}, R"(trace: audio volume "Music" 0.35)"},
        {{K::AudioVolume, "Music", "", 1}, R"(trace: audio volume "Music" 1)"},
        {{K::AudioVolume, "Music", "", 0.1256}, R"(trace: audio volume "Music" 0.126)"},
        {{K::AudioVolume, "Music", "", 0}, R"(trace: audio volume "Music" 0)"},
        {{K::Vibrate, "", "0,32", -1}, "trace: vibrate 0,32 -1"},
        {{K::OpenUrl, "https://example.com/a?b=1", "", 0},
         R"(trace: open "https://example.com/a?b=1")"},
        {{K::Quit, "", "", 0}, "trace: quit"},
        {{K::Text, "Best 12", "Canvas/Best", 0}, R"(trace: text "Best 12")"},
        {{K::Text, "say \"hi\"\nnow", "", 0}, R"(trace: text "say \"hi\"\nnow")"},
        {{K::AdRequest, "unit-1", "interstitial", 0}, R"(trace: ad request interstitial "unit-1")"},
        {{K::AdRequest, "unit-2", "native", 0}, R"(trace: ad request native "unit-2")"},
        {{K::AdShow, "unit-3", "rewarded", 0}, "trace: ad show rewarded"},
        {{K::SettingsSet, "Best score", "", 12}, R"(trace: settings set "Best score" 12)"},
        {{K::SettingsSet, "Low", "", -2147483648.0}, R"(trace: settings set "Low" -2147483648)"},
        {{K::SettingsSave, "", "", 0}, "trace: settings save"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatTrace(c.event), c.line);
}

namespace {

// Notes what the engine's input shows it each frame.
class InputProbe : public Component {
  public:
    // Borrowed, not owned: the test must point it at a vector before the first frame that has
    // input to note.
    std::vector<std::string>* out = nullptr;
    void update() override {
        const Input& in = engine().input();
        // These are separate checks rather than an else chain, so one frame can note several
        // inputs, in this fixed order.
        if (in.pointerWentDown()) out->push_back("down " + pos(in));
        if (in.pointerWentUp()) out->push_back("up " + pos(in));
        if (in.backKeyDown()) out->push_back("back");
    }
    static std::string pos(const Input& in) {
        // The cast drops any fraction, which gives short text that compares exactly.
        return std::to_string(int(in.pointerPosition().x)) + "," +
               std::to_string(int(in.pointerPosition().y));
    }
};

}  // namespace

// The same effects are watched in two ways, through the callback as they happen and through the
// kept list afterwards, and both must give the same lines in the same order.
TEST(Headless, RecordsEveryEffectInOrderAndCollectsTheLog) {
    HeadlessRuntime rt;
    std::vector<std::string> live;
    // Both callbacks are set before the first effect; otherwise the live list would lack the early
    // events.
    rt.onEvent([&](const TraceEvent& e) { live.push_back(formatTrace(e)); });
    std::vector<std::string> forwarded;
    rt.onLog([&](LogLevel, std::string_view text) { forwarded.emplace_back(text); });

    Engine& e = rt.engine();
    e.settings().setInt("Best score", 3);
    e.settings().save();
    auto ad = e.ads().createRewarded("unit-r");
    ad->load({});
    EXPECT_TRUE(e.openUrl("https://example.com"));
    // The refused address leaves no trace event, so the expected list has a single open line; it
    // shows up as a warning in the log instead.
    EXPECT_FALSE(e.openUrl("file:///etc/passwd"));
    const std::array<int64_t, 2> pattern{0, 32};
    e.vibrator().vibrate(pattern, -1);
    // Quitting does not end the recording: the frame still runs, and the ad shown after it is
    // still traced as the last event.
    e.quit();
    rt.frame();
    ad->show();

    const std::vector<std::string> expected = {R"(trace: settings set "Best score" 3)",
                                               "trace: settings save",
                                               R"(trace: ad request rewarded "unit-r")",
                                               R"(trace: open "https://example.com")",
                                               "trace: vibrate 0,32 -1",
                                               "trace: quit",
                                               "trace: ad show rewarded"};
    std::vector<std::string> kept;
    for (const auto& ev : rt.events()) kept.push_back(formatTrace(ev));
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(live, expected);
    // This must hold before the next line reads through the result.
    ASSERT_TRUE(rt.ads().shownAd());
    EXPECT_EQ(rt.ads().shownAd()->unitId, "unit-r");

    ASSERT_EQ(rt.logLines().size(), 1u);  // the refused address
    EXPECT_EQ(rt.logLines()[0].level, LogLevel::Warning);
    // The log callback got the same single line that the runtime kept.
    EXPECT_EQ(forwarded.size(), 1u);

    rt.clearEvents();
    EXPECT_TRUE(rt.events().empty());
}

TEST(Headless, DrivesFramesAndScriptedInput) {
    // At 1/30 of a second per frame, one second must come to exactly 30 frames, so the division
    // must not round to 29 or 31. Three more frames make 33, or 1.1 seconds.
    HeadlessRuntime rt(HeadlessRuntime::Options{.screen = {720, 1280}, .frameTime = 1.0f / 30});
    EXPECT_EQ(rt.engine().screenSize(), (Vec2{720, 1280}));
    std::vector<std::string> seen;
    rt.engine().scene().createObject("probe").addComponent<InputProbe>().out = &seen;

    rt.runSeconds(1);
    EXPECT_EQ(rt.engine().time().frameCount(), 30u);
    rt.runFrames(3);
    EXPECT_EQ(rt.engine().time().frameCount(), 33u);
    EXPECT_NEAR(rt.engine().time().time(), 33 / 30.0, 1e-4);

    // Each input is followed by a frame because the probe only looks during its update. The move
    // adds no line of its own, but the release, which takes no position, is reported where the
    // move left the pointer. The release and the back key share a frame, and the extra frame at
    // the end shows that neither is reported twice.
    rt.pointerDown({100, 200});
    rt.frame();
    rt.pointerMove({150, 250});
    rt.frame();
    rt.pointerUp();
    rt.backKey();
    rt.frame();
    rt.frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"down 100,200", "up 150,250", "back"}));
}

TEST(Headless, SeedMakesRandomRepeatable) {
    // Every call builds a new runtime, so equal draws can come only from the seed and not from a
    // generator carried over.
    auto draws = [](std::optional<uint64_t> seed) {
        HeadlessRuntime rt(HeadlessRuntime::Options{.seed = seed});
        std::vector<int32_t> v;
        for (int i = 0; i < 8; ++i) v.push_back(rt.engine().random().range(0, 1000000));
        return v;
    };
    EXPECT_EQ(draws(42), draws(42));
    EXPECT_NE(draws(42), draws(43));
}

TEST(Headless, SettingsFileOptionPersistsAcrossRuns) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/ringshot-headless-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // Built after mkdtemp, since only then does the array hold the real directory name.
    const std::string file = std::string(tmpl) + "/settings.json";
    {
        // The inner scope destroys the first runtime before the second starts, so the value can
        // reach the second only through the file.
        HeadlessRuntime rt(HeadlessRuntime::Options{.settingsFile = file});
        rt.engine().settings().setInt("Best score", 77);
        rt.engine().settings().save();
    }
    HeadlessRuntime rt(HeadlessRuntime::Options{.settingsFile = file});
    EXPECT_EQ(rt.engine().settings().getInt("Best score"), 77);
    // Reading back a file the runtime wrote itself must not log anything.
    EXPECT_TRUE(rt.logLines().empty());
    fs::remove_all(tmpl);
}
