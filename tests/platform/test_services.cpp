// The shared generator's two draws.
#include <gtest/gtest.h>

#include "platform/services.h"

using namespace platform;

namespace {
// Pins the ends of Random's two range draws by feeding it the lowest and highest 32-bit words from
// a source that repeats one value. The integer draw leaves out its upper bound while the float
// draw can return it. Longer runs without that source check the bounds, and equal seeds must give
// equal sequences.
struct Fixed : RandomSource {
    uint32_t v;
    explicit Fixed(uint32_t x) : v(x) {}
    uint32_t next() override { return v; }
};
}  // namespace

TEST(Random, IntegerDrawNeverReturnsTheUpperBound) {
    Fixed low(0), high(0xFFFFFFFFu);
    Random r(1);
    struct Case {
        int a, b;
    };
    for (Case c : {Case{0, 1}, Case{0, 2}, Case{2, 5}, Case{-3, 3}, Case{0, 1000}}) {
        r.setSource(&low);
        EXPECT_EQ(r.range(c.a, c.b), c.a);
        r.setSource(&high);
        EXPECT_EQ(r.range(c.a, c.b), c.b - 1);
    }
    // Detaches the fixed source, which would otherwise give the same top value on each of the
    // draws below.
    r.setSource(nullptr);
    for (int i = 0; i < 10000; ++i) {
        int v = r.range(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
    }
    EXPECT_EQ(r.range(5, 5), 5);  // empty range
}

TEST(Random, FloatDrawReachesBothEnds) {
    Fixed low(0), high(0xFFFFFFFFu);
    Random r(1);
    r.setSource(&low);
    EXPECT_EQ(r.range(0.25f, 0.75f), 0.25f);
    r.setSource(&high);
    EXPECT_EQ(r.range(0.25f, 0.75f), 0.75f);
    EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
    r.setSource(nullptr);
    for (int i = 0; i < 10000; ++i) {
        float v = r.range(-1.0f, 1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, SeededGeneratorsRepeat) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
}
