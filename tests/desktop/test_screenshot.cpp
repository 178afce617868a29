// A small hand-made scene drawn offscreen into a PNG and read back: world sprites under the
// camera, their order and blending, a UI image and a distance-field text.
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>

#include "desktop_test.h"
#include "platform/assets.h"
#include "platform/camera.h"
#include "platform/desktop/screenshot.h"
#include "platform/engine.h"
#include "platform/font.h"
#include "platform/sprite.h"
#include "platform/ui.h"

using namespace platform;
using namespace desktop_test;

namespace {

constexpr int kWidth = 540, kHeight = 960;  // canvas scale 0.5 against 1080 x 1920
constexpr Color kBackground{0.2f, 0.4f, 0.6f, 1};

// A 32 x 32 distance-field atlas of one square glyph: the outline is the middle half of the
// atlas, the stored distance 0.5 + d / 8 (8 atlas pixels of spread).
Texture boxAtlas() {
    Texture t;
    t.name = "box atlas";
    t.id = Texture::nextId();
    t.width = t.height = 32;
    t.sdf = true;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = std::fabs(x + 0.5f - 16) - 8, dy = std::fabs(y + 0.5f - 16) - 8;
            float inside = -std::max(dx, dy);  // good enough away from the corners
            auto v = static_cast<uint8_t>(std::clamp(0.5f + inside / 8, 0.0f, 1.0f) * 255);
            t.rgba.insert(t.rgba.end(), {v, v, v, v});
        }
    return t;
}

class ScreenshotScene : public ::testing::Test {
  protected:
    Engine engine;
    Camera* camera = nullptr;
    Texture* white = nullptr;
    Font* font = nullptr;

    void SetUp() override {
        engine.setScreenSize({kWidth, kHeight});
        auto& cam = engine.scene().createObject("Camera");
        cam.setLocalPosition({1, 2, -10});
        camera = &cam.addComponent<Camera>();
        camera->background = kBackground;
        white = &engine.assets().add("white", solidTexture("white", 255, 255, 255));

        Texture& atlas = engine.assets().add("box atlas", boxAtlas());
        Font f;
        f.name = "box";
        f.baseSize = 32;
        f.lineHeight = 38;
        f.ascent = 30;
        f.descent = 8;
        f.distanceRange = 8;
        f.atlas = &atlas;
        f.addGlyph({'I', {0, 0, 1, 1}, {32, 32}, {0, 30}, 34});
        font = &engine.assets().add("box", std::move(f));
    }

    // A 1 x 1 unit white square tinted `color`, centred at a world point.
    SpriteRenderer& square(const std::string& name, Vec2 at, Color color, int order,
                           const Texture* texture = nullptr) {
        Sprite s;
        s.name = name;
        s.texture = texture ? texture : white;
        s.sizePixels = {100, 100};
        s.pixelsPerUnit = 100;
        const Sprite& sprite = engine.assets().add(name, s);
        auto& o = engine.scene().createObject(name);
        o.setLocalPosition({at.x, at.y, 0});
        auto& r = o.addComponent<SpriteRenderer>(&sprite);
        r.color = color;
        r.sortingOrder = order;
        return r;
    }

    GameObject& element(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                        Vec2 size) {
        auto& o = engine.scene().createObject(name, &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = anchor;
        rt.pivot = {0, 0};
        rt.anchoredPosition = position;
        rt.sizeDelta = size;
        return o;
    }

    Vec2 onScreen(Vec2 world) const { return camera->worldToScreenPoint({world.x, world.y, 0}); }

    // Advances a frame, writes the PNG and reads it back.
    Picture shoot(const std::string& file) {
        engine.frame(1.0f / 60);
        const std::string path = outputPath(file);
        std::string error;
        EXPECT_TRUE(renderScreenshot(engine, kWidth, kHeight, path, error)) << error;
        Picture p;
        int channels = 0;
        stbi_uc* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
        EXPECT_NE(data, nullptr) << "cannot read back " << path;
        if (data) {
            p.rgba.assign(data, data + static_cast<size_t>(p.width) * p.height * 4);
            stbi_image_free(data);
        }
        return p;
    }
};

TEST_F(ScreenshotScene, SpritesLandUnderTheCameraInSortOrderAndBlendStraightTints) {
    REQUIRE_DISPLAY();
    const Color red{0.9f, 0.1f, 0.1f, 1}, green{0.1f, 0.8f, 0.2f, 1}, blue{0.1f, 0.2f, 0.9f, 1};
    // Red sorts above blue although blue comes later; green shares red's order and comes
    // later, so it wins where they overlap.
    square("red", {0, 2}, red, 5);
    square("blue", {0.5f, 2.5f}, blue, 1);
    square("green", {0.5f, 1.5f}, green, 5);
    // Half-transparent: a straight tint, and a texture that is premultiplied already.
    square("faded", {2.5f, 4}, {1, 0, 0, 0.5f}, 0);
    const Texture& half = engine.assets().add("half", solidTexture("half", 0, 128, 0, 128));
    square("half", {-0.5f, 0}, Color::white(), 0, &half);

    Picture p = shoot("desktop-sprites.png");
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);

    EXPECT_TRUE(near(p.at(2, 2), rgbOf(kBackground)));  // corner: the camera's background
    EXPECT_TRUE(near(p.at(onScreen({-0.3f, 2.3f}).x, onScreen({-0.3f, 2.3f}).y), rgbOf(red)));
    EXPECT_TRUE(near(p.at(onScreen({0.3f, 2.3f}).x, onScreen({0.3f, 2.3f}).y), rgbOf(red)))
        << "the higher sorting order is drawn on top";
    EXPECT_TRUE(near(p.at(onScreen({0.8f, 2.8f}).x, onScreen({0.8f, 2.8f}).y), rgbOf(blue)));
    EXPECT_TRUE(near(p.at(onScreen({0.3f, 1.7f}).x, onScreen({0.3f, 1.7f}).y), rgbOf(green)))
        << "equal order: the later one is drawn on top";

    const Rgb bg = rgbOf(kBackground);
    Vec2 f = onScreen({2.5f, 4});
    EXPECT_TRUE(near(p.at(f.x, f.y), {(255 + bg.r) / 2, bg.g / 2, bg.b / 2}));
    Vec2 h = onScreen({-0.5f, 0});
    EXPECT_TRUE(near(p.at(h.x, h.y), {bg.r / 2, 128 + bg.g / 2, bg.b / 2}));
    // Just outside the red square's left edge.
    Vec2 edge = onScreen({-0.5f, 2});
    EXPECT_TRUE(near(p.at(edge.x - 2, edge.y), rgbOf(kBackground)));
}

TEST_F(ScreenshotScene, UIImageFollowsItsRectTransformAndTextHasCrispEdges) {
    REQUIRE_DISPLAY();
    auto& canvasObject = engine.scene().createObject("Canvas");
    canvasObject.addComponent<Canvas>();
    // Canvas units are two screen pixels: this image covers x 50..150, y 100..150 on screen.
    auto& image =
        element(canvasObject, "Image", {0, 0}, {100, 200}, {200, 100}).addComponent<Image>();
    image.color = {1, 0.85f, 0.1f, 1};
    // The glyph is 64 canvas units with its box in the middle half; the text's top-left corner
    // sits at canvas (200.5, 1500), so the box covers screen x 108.25..124.25, y 726..742.
    auto& text =
        element(canvasObject, "Label", {0, 0}, {200.5f, 1300}, {400, 200}).addComponent<Text>("I");
    text.font = font;
    text.fontSize = 64;
    text.horizontalAlign = HorizontalAlign::Left;
    text.verticalAlign = VerticalAlign::Top;
    text.color = Color::white();

    Picture p = shoot("desktop-ui.png");
    EXPECT_TRUE(near(p.at(100, 125), rgbOf(image.color)));
    for (Vec2 outside : {Vec2{47, 125}, Vec2{153, 125}, Vec2{100, 97}, Vec2{100, 153}})
        EXPECT_TRUE(near(p.at(outside.x, outside.y), rgbOf(kBackground)))
            << "at " << outside.x << ", " << outside.y;

    EXPECT_TRUE(near(p.at(116, 734), {255, 255, 255}));
    EXPECT_TRUE(near(p.at(103, 734), rgbOf(kBackground)))
        << "inside the glyph quad, outside the box";
    // The left edge falls a quarter into pixel 108: with a pixel of smoothing that one pixel is
    // partly covered and its neighbours are not, so the width follows the atlas's spread and the
    // screen scale.
    const int bg = rgbOf(kBackground).r;
    EXPECT_EQ(p.at(107, 734).r, bg);
    EXPECT_GT(p.at(108, 734).r, bg + 100);
    EXPECT_LT(p.at(108, 734).r, 245);
    EXPECT_EQ(p.at(109, 734).r, 255);
}

TEST_F(ScreenshotScene, ReportsBadSizesAndPaths) {
    REQUIRE_DISPLAY();
    std::string error;
    EXPECT_FALSE(renderScreenshot(engine, 0, 100, outputPath("never.png"), error));
    EXPECT_NE(error.find("positive"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(renderScreenshot(engine, 16, 16, "/nonexistent-folder/shot.png", error));
    EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos) << error;
    EXPECT_EQ(engine.screenSize(), (Vec2{kWidth, kHeight})) << "the screen size is put back";
}

}  // namespace
