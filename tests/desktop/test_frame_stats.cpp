// Frame statistics: the window of recent frames, median and worst, draw calls, allocations.
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/frame_stats.h"

using namespace platform;

namespace {

uint64_t allocations = 0;
uint64_t countAllocations() { return allocations; }

TEST(FrameStats, MedianAndWorstCoverOnlyTheLastSeconds) {
    FrameStats stats(1.0);
    EXPECT_EQ(stats.summary().frames, 0);
    constexpr double kFrame = 1.0 / 64;  // sums exactly
    for (int i = 0; i < 40; ++i) stats.addFrame(kFrame, 4);
    stats.addFrame(0.125, 9);  // a stall
    for (int i = 0; i < 40; ++i) stats.addFrame(kFrame, 4);

    FrameStats::Summary s = stats.summary();
    // Newest first until a second is covered: 40 frames, the stall, then 16 more.
    EXPECT_EQ(s.frames, 57);
    EXPECT_NEAR(s.seconds, 1.0, 1e-9);
    EXPECT_NEAR(s.medianMs, 15.625, 1e-6);
    EXPECT_NEAR(s.worstMs, 125, 1e-6);
    EXPECT_EQ(s.drawCallsMax, 9);
    EXPECT_FALSE(s.allocationsCounted);
    char line[256];
    stats.format(line, sizeof line);
    EXPECT_NE(std::string(line).find("median 15.6 ms, worst 125.0 ms"), std::string::npos) << line;

    for (int i = 0; i < 100; ++i) stats.addFrame(kFrame, 4);
    EXPECT_NEAR(stats.summary().worstMs, 15.625, 1e-6) << "the stall has left the window";

    FrameStats two(10.0);
    two.addFrame(0.010, 1);
    two.addFrame(0.020, 3);
    EXPECT_NEAR(two.summary().medianMs, 15, 1e-3);
    EXPECT_NEAR(two.summary().drawCallsMean, 2, 1e-9);

    FrameStats small(10.0, 8);  // capacity bounds the window
    for (int i = 0; i < 20; ++i) small.addFrame(0.010, 1);
    EXPECT_EQ(small.summary().frames, 8);
}

TEST(FrameStats, TheWholeRunKeepsEveryFrameBeyondTheWindow) {
    FrameStats stats(1.0, 16);
    stats.addFrame(0.4, 7);  // a stall at start, long gone from the window
    for (int i = 0; i < 300; ++i) stats.addFrame(i % 3 ? 0.0166 : 0.0168, 3);
    stats.addFrame(5.0, 3);  // beyond the histogram: still the worst
    const FrameStats::Summary run = stats.total();
    EXPECT_EQ(run.frames, 302);
    EXPECT_NEAR(run.seconds, 0.4 + 100 * 0.0168 + 200 * 0.0166 + 5.0, 1e-9);
    EXPECT_NEAR(run.medianMs, 16.65, 1e-9);
    EXPECT_NEAR(run.worstMs, 5000, 1e-9);
    EXPECT_EQ(run.drawCallsMax, 7);
    EXPECT_LT(stats.summary().frames, 17);

    stats.clear();
    EXPECT_EQ(stats.total().frames, 0);
    stats.addFrame(0.25, 1);
    EXPECT_NEAR(stats.total().medianMs, 199.95, 1e-9) << "the last bin, capped by the worst";
}

TEST(FrameStats, CountsAllocationsPerFrameFromTheCallersCounter) {
    allocations = 100;  // what happened before counting started is not a frame's
    FrameStats stats(10.0);
    stats.setAllocationCounter(countAllocations);
    for (uint64_t made : {0u, 3u, 0u, 1u}) {
        allocations += made;
        stats.addFrame(0.016, 2);
    }
    FrameStats::Summary s = stats.summary();
    EXPECT_TRUE(s.allocationsCounted);
    EXPECT_NEAR(s.allocationsMean, 1, 1e-9);
    EXPECT_EQ(s.allocationsMax, 3u);
    char line[256];
    stats.format(line, sizeof line);
    EXPECT_NE(std::string(line).find("allocations per frame 1.0 (max 3)"), std::string::npos)
        << line;
}

}  // namespace
