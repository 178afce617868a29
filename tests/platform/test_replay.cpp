// The replay format's two forms, what its decoder refuses, and the frame clock.
#include <gtest/gtest.h>

#include <random>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/headless.h"
#include "platform/replay.h"

namespace {

using platform::Replay;
using platform::ReplayEvent;

// The refusal test depends on these exact values. It overwrites bytes at fixed offsets, which hold
// only while the seed fits one varint byte (below 128) and both day numbers take three (16384 to
// 2097151), and it edits events 5, 6 and 7 by index. After changing a value here, check those
// offsets and indexes again.
Replay sample() {
    Replay r;
    r.dataHash = 0x0123456789abcdefull;
    r.seed = 42;
    r.dailyDay = 20000;
    r.today = 20001;
    r.language = "tr";
    r.settings = {{"Best score", 12}, {"Sound mute", -1}};
    r.names = {"PauseBtnClick"};
    // The runs add up to 103 frames, numbered 0 to 102, so the level at frame 102 sits on the last
    // one.
    r.frames = {{12000, 100}, {6000, 3}};
    auto ev = [](uint32_t frame, ReplayEvent::Kind k, float x = 0, float y = 0, uint8_t code = 0) {
        ReplayEvent e;
        e.frame = frame;
        e.kind = k;
        e.x = x;
        e.y = y;
        e.code = code;
        return e;
    };
    using K = ReplayEvent::Kind;
    // Events stand in frame order; frames 5 and 9 carry two each, so neighbours with no gap
    // between them are covered. A tap's code is an index into names, here 0 for the only button.
    r.events = {ev(3, K::Press, 540.25f, 800.5f),
                ev(4, K::Move, 530.1f, 780.3f),
                ev(5, K::Move, 519.95f, 760.1f),
                ev(5, K::Release, 519.95f, -0.0f),
                ev(9, K::Back),
                ev(9, K::Tap, 0, 0, 0),
                ev(10, K::Ad, 0, 0, 6),
                ev(11, K::Network, 0, 0, 0),
                ev(12, K::Screen, 720, 1280)};
    r.score = 8;
    r.level = 3;
    r.endHash = 0xfeedfacecafebeefull;
    r.levels = {{0, 1}, {50, 2}, {102, 3}};
    return r;
}

std::vector<uint8_t> bytes() { return platform::encodeReplay(sample()); }

}  // namespace

TEST(ReplayFormat, BothFormsReadBackAsWritten) {
    const Replay r = sample();
    const std::vector<uint8_t> b = platform::encodeReplay(r);
    Replay back;
    std::string why;
    ASSERT_TRUE(platform::decodeReplay(b, back, why)) << why;
    // Comparing the bytes covers what the loop below leaves out, such as settings, names, levels
    // and the size of y.
    EXPECT_EQ(platform::encodeReplay(back), b);
    ASSERT_EQ(back.events.size(), r.events.size());
    for (size_t i = 0; i < r.events.size(); ++i) {
        EXPECT_EQ(back.events[i].frame, r.events[i].frame) << i;
        EXPECT_EQ(back.events[i].kind, r.events[i].kind) << i;
        // -0.0f == 0.0f is true, so only the sign bit shows whether the release's negative zero
        // survived.
        EXPECT_EQ(std::signbit(back.events[i].y), std::signbit(r.events[i].y)) << i;
        EXPECT_EQ(back.events[i].x, r.events[i].x) << i;
    }
    EXPECT_EQ(back.frameCount(), 103u);
    const std::string text = platform::encodeReplayText(r);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    // back still holds the first decode here, so the byte comparison that follows would also fail
    // if decoding added to its lists instead of replacing them.
    ASSERT_TRUE(platform::decodeReplayText(text, back, why)) << why;
    EXPECT_EQ(platform::encodeReplay(back), b);
    // The text goes in as plain bytes, with nothing to say which form it is; the function has to
    // tell that from the content.
    ASSERT_TRUE(platform::decodeReplayAny(
        {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, back, why))
        << why;
}

TEST(ReplayFormat, BadInputIsRefusedWithWhatIsWrong) {
    const std::vector<uint8_t> good = bytes();
    auto with = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    // n must not be larger than good.size(), or the end iterator would lie past the vector.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto plus = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> b = good;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    // Offsets into the sample: magic 0-3, version 4, data hash 5-12, seed 13, daily day 14-16,
    // today 17-19, screen 20-27, flags 28.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    // cut(12) keeps bytes 0 to 11 and so loses just the last byte of the data hash. Byte 23 is the
    // top byte of the first screen float, stored low byte first; clearing it takes away the sign
    // and most of the exponent, which leaves a size far below one pixel.
    const Case cases[] = {
        {"empty", {}, "not a replay"},
        {"other magic", with(0, 'X'), "not a replay"},
        {"a later version", with(4, 3), "version 3"},
        {"cut in the header", cut(12), "cut short in the data hash"},
        {"cut in the events", cut(good.size() - 30), "cut short"},
        {"cut in the last hash", cut(good.size() - 1), "cut short"},
        {"bytes after the end", plus({0}), "1 bytes after the end"},
        {"unknown flags", with(28, 0x40), "unknown flags"},
        {"a screen of no pixels", with(23, 0), "the screen"},
        {"a varint that never ends", plus(std::vector<uint8_t>(20, 0xff)), "after the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay r;
        std::string why;
        EXPECT_FALSE(platform::decodeReplay(c.bytes, r, why));
        // The reason is checked as well as the refusal, so an input turned down for some other
        // fault does not pass.
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }

    // Events out of order, past the last frame, of unknown kinds; caps; counts beyond the bytes.
    struct Edit {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(Replay&);
        const char* says;
    };
    const Edit edits[] = {
        {"an event past the end", [](Replay& r) { r.events.back().frame = 103; },
         "an event after the last frame"},
        {"a level past the end", [](Replay& r) { r.levels.back().frame = 104; },
         "a level after the last frame"},
        {"an unknown ad event", [](Replay& r) { r.events[6].code = 8; },
         "unknown advertising or network event"},
        {"an unknown reachability", [](Replay& r) { r.events[7].code = 3; },
         "unknown advertising or network event"},
        {"a tap of no button", [](Replay& r) { r.events[5].code = 1; }, "a tap's button"},
        {"a frame too long", [](Replay& r) { r.frames[0].ticks = 72001; }, "outside 1 to 72000"},
        {"a frame of no time", [](Replay& r) { r.frames[0].ticks = 0; }, "a frame's ticks"},
        {"more than an hour",
         [](Replay& r) {
             // A second is 720000 ticks, so 72000 is a tenth of a second and 36000 such frames
             // make exactly an hour. One more gives 3600.1 s while every frame is still of a
             // permitted length.
             r.frames = {{72000, 36001}};
         },
         "longer than an hour"},
        {"a word too long", [](Replay& r) { r.language = std::string(65, 'a'); }, "the language"},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        // A fresh sample for every edit keeps the faults from adding up. The encoder has to write
        // the bad value unchanged, because the refusal is expected from the decoder.
        Replay edited = sample();
        e.edit(edited);
        Replay r;
        std::string why;
        EXPECT_FALSE(platform::decodeReplay(platform::encodeReplay(edited), r, why));
        EXPECT_NE(why.find(e.says), std::string::npos) << why;
    }

    // A count far beyond what the bytes hold is refused before anything is made for it.
    Replay many = sample();
    many.events.clear();
    std::vector<uint8_t> b = platform::encodeReplay(many);
    Replay r;
    std::string why;
    // The event count is the byte before the score (8), level (3) and end hash: make it huge.
    const size_t countAt = b.size() - (1 + 1 + 8 + 1 + 3 * 9) - 1;
    // After the event count come 38 bytes: score, level, the 8-byte end hash, the level count and
    // three levels of 9 bytes. This check stops the test if the layout shifts and countAt no
    // longer lands on the zero count.
    ASSERT_EQ(b[countAt], 0);
    b[countAt] = 0xff;
    // The varint ff ff 0f holds 7 + 7 + 4 set bits, which is 262143 events, with only 38 bytes
    // left behind it.
    b.insert(b.begin() + long(countAt) + 1, {0xff, 0x0f});
    EXPECT_FALSE(platform::decodeReplay(b, r, why));
    EXPECT_NE(why.find("the events"), std::string::npos) << why;

    // Text that is not base64url, or leaves bits over.
    for (const char* text : {"RSRP!", "A", "AB=="}) {
        // '!' is outside the alphabet, and a lone 'A' carries 6 bits, too few for a byte.
        EXPECT_FALSE(platform::decodeReplayText(text, r, why)) << text;
        EXPECT_NE(why.find("not base64url"), std::string::npos) << why;
    }

    // Random bytes behind the magic and version never crash and are never read as a replay
    // that re-encodes otherwise.
    std::mt19937 rng(7);
    // The fixed seed gives the same 2000 inputs on every run, with 0 to 63 bytes after the five
    // fixed ones.
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> noise = {'R', 'S', 'R', 'P', 1};
        const int n = int(rng() % 64);
        for (int k = 0; k < n; ++k) noise.push_back(uint8_t(rng()));
        if (platform::decodeReplay(noise, r, why)) {
            EXPECT_EQ(platform::encodeReplay(r), noise);
        }
    }
}

// At 720000 ticks a second the usual display rates come out whole: 60 Hz is 12000, 90 Hz 8000, 144
// Hz 5000. A time of 0.0169 s is 12168 ticks and snaps to 12000, while 0.0123456 s is 8888.8 and
// is only rounded.
TEST(ReplayClock, MeasuredFrameTimesSnapToTheDisplayOrRound) {
    struct Case {
        double seconds;
        uint32_t ticks;
    };
    const Case cases[] = {
        {1.0 / 60, 12000},         // a 60 Hz display, exactly
        {0.01690, 12000},          // 60 Hz, 1.4 % late
        {0.01640, 12000},          // 60 Hz, 1.6 % early
        {1.0 / 144 * 1.02, 5000},  // 144 Hz
        {1.0 / 120, 6000},
        {0.0111, 8000},     // 90 Hz, a little late
        {0.0250, 18000},    // between 30 and 48 Hz: rounded
        {0.0123456, 8889},  // nothing near: rounded
        {0.5, 72000},       // a stall: the engine's longest frame
        {0, 0},
        {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::measuredFrameTicks(c.seconds), c.ticks) << c.seconds;
    // The headless frame keeps its bits.
    EXPECT_EQ(platform::ticksToSeconds(12000), 1.0f / 60);
    EXPECT_EQ(platform::exactFrameTicks(1.0f / 60), 12000u);
    EXPECT_EQ(platform::exactFrameTicks(1.0f / 30), 24000u);
    // 0.016734 s is about 12048.5 ticks, so no whole count gives this float back, and 0 reports
    // that.
    EXPECT_EQ(platform::exactFrameTicks(0.016734f), 0u);
}

// What enters between two frames belongs to the next: the recorder files it there, the player
// feeds it there, and the network's state before the first frame goes in the header.
TEST(ReplayRecorder, InputBelongsToTheFrameItIsAppliedIn) {
    // The engine is handed pointers to host and ads, so they are declared first and destroyed
    // after it.
    platform::HeadlessAppHost host;
    platform::SimulatedAdNetwork ads;
    platform::EngineServices services;
    services.app = &host;
    services.ads = &ads;
    platform::Engine engine(services);
    platform::ReplayRecorder recorder;
    recorder.attach(engine, &ads);
    // Both changes come after attach but before frame 0, so they have to show up in the header
    // fields checked below and not as events.
    host.setReachable(false);
    ads.setFill(false);
    engine.input().pointerPress({10, 20});
    engine.frameTicks(12000);  // frame 0
    engine.frameTicks(12000);
    engine.input().pointerMove({11, 22});
    host.setReachable(true);
    engine.frameTicks(6000);  // frame 2
    engine.setScreenSize({720, 1280});
    engine.input().pointerRelease({11, 22});
    engine.frameTicks(6000);        // frame 3
    engine.input().pressBackKey();  // never applied: left out
    const Replay r = recorder.finish();
    EXPECT_EQ(r.reachability, uint8_t(platform::Reachability::NotReachable));
    EXPECT_FALSE(r.adFill);
    // Four frames make two runs, because neighbours of equal length are merged.
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].count, 2u);
    EXPECT_EQ(r.frames[1].ticks, 6000u);
    using K = ReplayEvent::Kind;
    // Events of one frame keep the order of the calls: the move before the network change, the
    // resize before the release.
    const std::vector<std::pair<uint32_t, K>> want = {
        {0, K::Press}, {2, K::Move}, {2, K::Network}, {3, K::Screen}, {3, K::Release}};
    ASSERT_EQ(r.events.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r.events[i].frame, want[i].first) << i;
        EXPECT_EQ(r.events[i].kind, want[i].second) << i;
    }

    // Played on another engine, each frame sees what the recorded one saw.
    platform::HeadlessAppHost host2;
    platform::SimulatedAdNetwork ads2;
    services.app = &host2;
    services.ads = &ads2;
    platform::Engine again(services);
    platform::ReplayPlayer player(r);
    player.setUp(again, ads2, host2);
    EXPECT_FALSE(ads2.fill());
    std::vector<uint32_t> ticks;
    while (!player.finished()) {
        // next() feeds the coming frame's input and returns its length, so it has to run before
        // frameTicks().
        ticks.push_back(player.next(again, ads2, host2));
        const uint64_t f = player.frame();
        // frame() already counts the frame just fed, so f is one more than the recorded number:
        // the press of frame 0 shows at f == 1, and the network change of frame 2 from f == 3 on.
        EXPECT_EQ(again.input().pointerWentDown(), f == 1) << f;
        EXPECT_EQ(again.reachability() == platform::Reachability::NotReachable, f < 3) << f;
        again.frameTicks(ticks.back());
    }
    EXPECT_EQ(ticks, (std::vector<uint32_t>{12000, 12000, 6000, 6000}));
    EXPECT_EQ(again.screenSize(), (platform::Vec2{720, 1280}));
    EXPECT_FALSE(again.input().pointerHeld());
}
