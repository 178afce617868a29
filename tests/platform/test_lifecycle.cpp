/*
 * Runs a new engine for one frame and checks the count.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

using namespace platform;

TEST(Smoke, EngineRunsFrames) {
    Engine e;
    e.scene().createObject("a");
    e.frame(1.0f / 60);
    EXPECT_EQ(e.time().frameCount(), 1u);
}
