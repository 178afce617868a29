// Timed routines: game-time waits, one-frame waits, stopping, and the time scale.
#include <gtest/gtest.h>

#include "platform/engine.h"

using namespace platform;

namespace {

// Checks coroutine routines owned by a component against a clock the tests step by hand. The
// fixture puts one Ticker on an object and runs one frame; the tests then start its coroutines and
// read the counters they raise between waits. Each step passes 1/60 s, so 30 steps make half a
// game second.
class Ticker : public Component {
  public:
    int steps = 0;
    int frames = 0;
    RoutineHandle handle;
    Routine everyHalfSecond() {
        for (;;) {
            ++steps;
            co_await WaitSeconds{0.5f};
        }
    }
    Routine countFrames() {
        for (;;) {
            ++frames;
            co_await NextFrame{};
        }
    }
    Routine stopSelfAfterTwo() {
        for (;;) {
            // The handle must already be stored when the second step comes, because the routine
            // stops itself through it while running.
            if (++steps == 2) stopRoutine(handle);
            co_await NextFrame{};
        }
    }
};

struct Routines : ::testing::Test {
    Engine engine;
    Ticker* t = nullptr;
    void SetUp() override {
        t = &engine.scene().createObject("t").addComponent<Ticker>();
        engine.frame(1.0f / 60);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0f / 60);
    }
};

}  // namespace

TEST_F(Routines, FirstStepRunsInsideStartThenWaitsGameSeconds) {
    t->handle = t->startRoutine(t->everyHalfSecond());
    EXPECT_EQ(t->steps, 1);
    frames(29);
    EXPECT_EQ(t->steps, 1);
    frames(1);  // 30 frames of 1/60 s
    EXPECT_EQ(t->steps, 2);
    t->stopRoutine(t->handle);
    EXPECT_FALSE(t->handle);
    frames(60);
    EXPECT_EQ(t->steps, 2);
}

TEST_F(Routines, GameSecondsStandStillAtTimeScaleZeroButFramesGoOn) {
    t->startRoutine(t->everyHalfSecond());
    t->startRoutine(t->countFrames());
    engine.time().setTimeScale(0);
    frames(120);
    EXPECT_EQ(t->steps, 1);
    // 121 is the step inside startRoutine plus one for each of the 120 frames; the half-second
    // wait gained nothing meanwhile.
    EXPECT_EQ(t->frames, 121);
    engine.time().setTimeScale(1);
    frames(30);
    EXPECT_EQ(t->steps, 2);
}

TEST_F(Routines, ARoutineMayStopItselfAndDestroyingTheOwnerStopsAll) {
    t->handle = t->startRoutine(t->stopSelfAfterTwo());
    frames(5);
    EXPECT_EQ(t->steps, 2);
    EXPECT_EQ(engine.routines().count(), 0u);
    t->startRoutine(t->countFrames());
    engine.scene().destroy(t->gameObject());
    frames(1);
    EXPECT_EQ(engine.routines().count(), 0u);
}
