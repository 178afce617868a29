// The smoothing step the camera follows with.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math.h"

using namespace platform;

TEST(SmoothDamp, ApproachesWithoutOvershootAndHonoursTheSpeedLimit) {
    Vec3 v{};
    Vec3 c{0, 0, -10};
    const Vec3 goal{0, 10, -10};
    float prev = 0;
    for (int i = 0; i < 600; ++i) {
        c = smoothDamp(c, goal, v, 0.3f, -1, 1.0f / 120);
        ASSERT_GE(c.y, prev);
        ASSERT_LE(c.y, 10.0f);
        prev = c.y;
    }
    EXPECT_NEAR(c.y, 10, 1e-3);
    // A limit of M caps the correction to M * T per call.
    Vec3 v2{};
    Vec3 d = smoothDamp(Vec3{0, 0, 0}, Vec3{0, 100, 0}, v2, 1.0f, 2.0f, 1.0f / 60);
    EXPECT_LT(d.y, 2.0f * 1.0f);
    // A smoothing time of 0 is treated as 0.0001: almost there in one step, and finite.
    Vec2 v3{};
    Vec2 e = smoothDamp(Vec2{0, 0}, Vec2{1, 1}, v3, 0.0f, -1, 1.0f / 60);
    EXPECT_NEAR(e.x, 1, 0.02);
    EXPECT_TRUE(std::isfinite(v3.x));
}
