// Sprites: their bounds through the hierarchy, and the colour and alpha animations set.
#include <gtest/gtest.h>

#include "platform/render_fixture.h"

// Each row builds a sprite object, then compares its world bounds with values worked out by hand.
// Pixels divide by 100 to give units, so 200 x 100 pixels are 2 x 1 units, and a scale of (2, 3)
// makes them 4 x 3.
TEST_F(RenderSprite, BoundsFollowScaleRotationPivotAndParent) {
    struct Case {
        const char* what;
        Vec2 pixels, pivot;
        Vec3 pos;
        float rotation;
        Vec3 scale;
        bool rotatedParent;  // under a parent at (5, 0) turned 90 degrees
        Vec2 center, size;
    };
    // A unit square turned by 45 degrees reaches as wide as its diagonal, so its upright box
    // measures sqrt(2) on both sides. The bounds are the box around the turned quad, not the
    // quad's own sides.
    const float r2 = std::sqrt(2.0f);
    const Case cases[] = {
        {"scaled", {200, 100}, {0.5f, 0.5f}, {1, 2}, 0, {2, 3, 1}, false, {1, 2}, {4, 3}},
        {"scaled and turned",
         {200, 100},
         {0.5f, 0.5f},
         {1, 2},
         90,
         {2, 3, 1},
         false,
         {1, 2},
         {3, 4}},
        {"turned 45", {100, 100}, {0.5f, 0.5f}, {0, 0}, 45, {1, 1, 1}, false, {0, 0}, {r2, r2}},
        {"corner pivot", {100, 100}, {0, 0}, {0, 0}, 0, {2, 2, 1}, false, {1, 1}, {2, 2}},
        {"mirrored", {200, 100}, {0, 0.5f}, {0, 0}, 0, {-1, 1, 1}, false, {-1, 0}, {2, 1}},
        {"under a turned parent",
         {200, 100},
         {0.5f, 0.5f},
         {1, 0},
         0,
         {1, 1, 1},
         true,
         {5, 1},
         {1, 2}},
    };
    for (const Case& c : cases) {
        Sprite s;
        s.sizePixels = c.pixels;
        s.pivot = c.pivot;
        GameObject* parent = nullptr;
        // The child's local (1, 0) turns with the parent into (0, 1), which added to (5, 0) gives
        // the centre (5, 1). The 2 x 1 sprite turns too and becomes 1 x 2.
        if (c.rotatedParent) {
            parent = &object("parent", {5, 0});
            parent->setLocalRotation(90);
        }
        GameObject& o = engine.scene().createObject(c.what, parent);
        o.setLocalPosition(c.pos);
        o.setLocalRotation(c.rotation);
        o.setLocalScale(c.scale);
        auto& r = o.addComponent<SpriteRenderer>(&s);
        expectNear(r.spriteSize(), c.pixels / 100, c.what);
        QuadBounds b = r.bounds();
        expectNear(b.center, c.center, c.what);
        expectNear(b.size, c.size, c.what);
    }
    // A renderer without a sprite reports a zero size instead of failing.
    auto& bare = object("bare").addComponent<SpriteRenderer>();
    EXPECT_EQ(bare.spriteSize(), Vec2{});
}

TEST_F(RenderSprite, TakesAnimatedColourAndAlpha) {
    auto& r = object("s").addComponent<SpriteRenderer>(&square);
    const float rgba[] = {0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_TRUE(r.animate("color", rgba, 4));
    expectColor(r.color, {0.1f, 0.2f, 0.3f, 0.4f}, "color");
    // "alpha" takes one float and replaces just the fourth channel, so the red, green and blue set
    // by "color" must survive it.
    const float half = 0.5f;
    EXPECT_TRUE(r.animate("alpha", &half, 1));
    expectColor(r.color, {0.1f, 0.2f, 0.3f, 0.5f}, "alpha");
    EXPECT_FALSE(r.animate("color", rgba, 3));  // too few values: not ours to guess
    EXPECT_FALSE(r.animate("fillAmount", &half, 1));
}
