// How a replay keeps its frames and pointer positions: exactly as they were, and a finger's
// drag and a display's frames in a few bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/replay.h"

using namespace platform;

namespace {

Replay dragOver(const std::vector<Vec2>& points) {
    Replay r;
    r.frames = {{12000, uint32_t(points.size() + 1)}};
    for (size_t i = 0; i < points.size(); ++i) {
        const auto kind = i == 0 ? ReplayEvent::Kind::Press
                                 : (i + 1 == points.size() ? ReplayEvent::Kind::Release
                                                           : ReplayEvent::Kind::Move);
        r.events.push_back({uint32_t(i), kind, points[i].x, points[i].y, 0});
    }
    return r;
}

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace

TEST(ReplayEncoding, ComeBackBitForBitOnAGridOrNot) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<Vec2>> drags = {
        {{540, 960}, {543, 951}, {549, 939}, {552, 930}},           // whole pixels
        {{105, 1800.375f}, {107.625f, 1797.75f}, {110.25f, 1795}},  // a 2.625 pixel ratio
        {{0.1f, 0.2f}, {0.30000001f, 1e-30f}, {-0.0f, 0}},          // no grid holds these
        {{1e30f, -1e30f}, {3e38f, -3e38f}, {nan, 5}},               // nor these
        {{-2000000, 5}, {2000000, -5}},                             // beyond a grid's reach
    };
    for (const auto& points : drags) {
        SCOPED_TRACE(points[0].x);
        const Replay r = dragOver(points);
        Replay back;
        std::string error;
        ASSERT_TRUE(decodeReplayText(encodeReplayText(r), back, error)) << error;
        ASSERT_EQ(back.events.size(), r.events.size());
        for (size_t i = 0; i < r.events.size(); ++i) {
            EXPECT_EQ(bits(back.events[i].x), bits(r.events[i].x)) << i;
            EXPECT_EQ(bits(back.events[i].y), bits(r.events[i].y)) << i;
            EXPECT_EQ(back.events[i].kind, r.events[i].kind);
        }
    }
}

// A finger at a phone's 3 device pixels a CSS pixel, eased, wobbling: about three bytes a move
// (its frame and kind, a byte each way), where its floats' bits took about seven.
TEST(ReplayEncoding, AFingersDragTakesAFewBytesAMove) {
    std::vector<Vec2> points;
    for (int i = 0; i <= 40; ++i) {
        const double f = 1 - std::pow(1 - i / 40.0, 3);
        const double wobble = std::round(std::sin(i * 1.7) * 1.5);
        points.push_back({float(3 * std::round(90 + 60 * f + wobble)),
                          float(3 * std::round(318 + 70 * f - wobble))});
    }
    const size_t empty = encodeReplay(dragOver({})).size();
    const size_t bytes = encodeReplay(dragOver(points)).size() - empty;
    EXPECT_LE(bytes, points.size() * 3 + 4) << bytes << " bytes for " << points.size();
}

// Replays of the first version (every frame run's ticks, every position's float bits) read
// as they were written.
TEST(ReplayEncoding, TheFirstVersionStillReads) {
    std::vector<uint8_t> b = {'R', 'S', 'R', 'P', 1};
    auto fixed = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto varint = [&](uint64_t v) {
        for (; v >= 0x80; v >>= 7) b.push_back(uint8_t(v) | 0x80);
        b.push_back(uint8_t(v));
    };
    fixed(0x1234, 8);      // data hash
    varint(7);             // seed
    varint(0);             // no daily run
    varint(20000);         // today
    fixed(bits(1080), 4);  // the screen
    fixed(bits(1920), 4);
    b.push_back(2 | 4);  // reachable by wire, ads fill
    varint(2), b.push_back('e'), b.push_back('n');
    varint(0), varint(0), varint(0);                                // start score, settings, names
    varint(2), varint(12000), varint(5), varint(24000), varint(1);  // frame runs
    varint(2);                                                      // events: a press, a move
    varint(0 << 3 | 0), varint(bits(540) << 1), varint(bits(960) << 1);
    varint(2 << 3 | 1), varint(6), varint(0);  // the float bits 3 units on
    varint(4), varint(1);                      // score, level
    fixed(0xabcd, 8), varint(0);               // end hash, no levels
    Replay r;
    std::string error;
    ASSERT_TRUE(decodeReplay(b, r, error)) << error;
    EXPECT_EQ(r.frameCount(), 6u);
    EXPECT_EQ(r.ticks(), 12000u * 5 + 24000);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(bits(r.events[1].x), bits(540) + 3);
    EXPECT_EQ(r.events[1].y, 960);
    EXPECT_EQ(r.score, 4u);
    // Written again it is the current version, and reads the same.
    Replay again;
    ASSERT_TRUE(decodeReplayText(encodeReplayText(r), again, error)) << error;
    EXPECT_EQ(again.ticks(), r.ticks());
    EXPECT_EQ(bits(again.events[1].x), bits(r.events[1].x));
}

// Frames at a display's period with one dropped now and then: a byte a run.
TEST(ReplayEncoding, ADroppedFrameNowAndThenTakesAByte) {
    Replay r;
    for (int i = 0; i < 100; ++i) r.frames.push_back({i % 2 ? 24000u : 12000u, i % 2 ? 1u : 9u});
    r.frames.push_back({7, 1});  // and a frame of its own length
    Replay none;
    EXPECT_LE(encodeReplay(r).size() - encodeReplay(none).size(), 100u + 4u);
    Replay back;
    std::string error;
    ASSERT_TRUE(decodeReplay(encodeReplay(r), back, error)) << error;
    ASSERT_EQ(back.frames.size(), r.frames.size());
    for (size_t i = 0; i < r.frames.size(); ++i) {
        EXPECT_EQ(back.frames[i].ticks, r.frames[i].ticks);
        EXPECT_EQ(back.frames[i].count, r.frames[i].count);
    }
}
