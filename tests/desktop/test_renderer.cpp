// The renderer on hand-made draw lists: batching into draw calls, batches larger than one
// vertex buffer, the texture cache, unusable textures, and no allocation once warmed up.
#include <string>
#include <vector>

#include "desktop_test.h"
#include "platform/alloc/allocation_counter.h"
#include "platform/desktop/screenshot.h"
#include "platform/draw.h"
#include "platform/gl/renderer.h"
#include "platform/services.h"
#include "platform/sprite.h"

using namespace platform;
using namespace desktop_test;

namespace {

// The target is square and the draw list's canvas is given the same size, so one canvas unit is
// one pixel and the tests can use quad coordinates directly as pixel positions.
constexpr int kSize = 64;

class RendererTest : public ::testing::Test {
  protected:
    OffscreenTarget target;
    DrawList list;

    void SetUp() override {
        REQUIRE_DISPLAY();
        std::string error;
        ASSERT_TRUE(target.open(kSize, kSize, error)) << error;
        list.clearColor = {0, 0, 0, 1};
        list.canvasSize = {kSize, kSize};
    }

    // A UI quad over screen pixels x0..x1, y0..y1.
    static DrawQuad quad(float x0, float y0, float x1, float y1, const Texture* texture,
                         Color color = Color::white(),
                         DrawMaterial material = DrawMaterial::Sprite) {
        // The corners go round the rectangle from (x0, y0), and v runs against y: the y0 edge
        // takes v = 1 and the y1 edge v = 0. Each uv entry must stay paired with the position of
        // the same index.
        DrawQuad q;
        q.texture = texture;
        q.material = material;
        q.pos[0] = {x0, y0};
        q.pos[1] = {x1, y0};
        q.pos[2] = {x1, y1};
        q.pos[3] = {x0, y1};
        q.uv[0] = {0, 1};
        q.uv[1] = {1, 1};
        q.uv[2] = {1, 0};
        q.uv[3] = {0, 0};
        q.color = color;
        q.sdfSoftness = 1;
        return q;
    }

    // Renders the current list and returns a copy of the pixels, so a test may change the list and
    // draw again. A failed read is reported without ending the test.
    Picture draw() {
        target.render(list);
        Picture p{kSize, kSize, {}};
        std::string error;
        EXPECT_TRUE(target.readPixels(p.rgba, error)) << error;
        return p;
    }
};

TEST_F(RendererTest, OneDrawCallPerRunOfTextureAndMaterial) {
    const Texture a = solidTexture("a", 255, 0, 0), b = solidTexture("b", 0, 0, 255);
    struct Case {
        const char* name;
        std::vector<DrawQuad> quads;
        int drawCalls;
    };
    // A run ends when the texture or the material differs from the quad before, and quads are not
    // reordered to join runs. The colours a, b, b, a therefore cost three calls, and so do plain,
    // plain, a as Sprite, a as SdfText, where the last break comes from the material alone.
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"one texture", {quad(0, 0, 8, 8, &a), quad(8, 0, 16, 8, &a), quad(16, 0, 24, 8, &a)}, 1},
        {"texture changes",
         {quad(0, 0, 8, 8, &a), quad(8, 0, 16, 8, &b), quad(16, 0, 24, 8, &b),
          quad(24, 0, 32, 8, &a)},
         3},
        {"plain colour and material",
         {quad(0, 0, 8, 8, nullptr), quad(8, 0, 16, 8, nullptr), quad(16, 0, 24, 8, &a),
          quad(24, 0, 32, 8, &a, Color::white(), DrawMaterial::SdfText)},
         3},
    };
    for (const Case& c : cases) {
        // The world list is still empty in this loop, so both counters come from the UI quads
        // alone.
        list.ui = c.quads;
        Picture p = draw();
        EXPECT_EQ(target.renderer().lastDrawCalls(), c.drawCalls) << c.name;
        EXPECT_EQ(target.renderer().lastQuadCount(), static_cast<int>(c.quads.size())) << c.name;
        // The name is a plain char pointer; wrapping one side in a string compares the text
        // instead of the addresses.
        if (c.name == std::string("texture changes")) {
            EXPECT_TRUE(near(p.at(4, 4), {255, 0, 0}));
            EXPECT_TRUE(near(p.at(12, 4), {0, 0, 255}));
            EXPECT_TRUE(near(p.at(28, 4), {255, 0, 0}));
        }
    }

    // The world list goes first, through the view; both lists count.
    list.ui = {quad(0, 0, 32, 64, &b)};
    list.viewCenter = {10, 10};
    list.viewHalfExtents = {2, 2};  // world 8..12 fills the screen
    list.world = {quad(8, 8, 12, 12, &a)};
    // The blue UI quad covers x 0..32 and the red world quad the whole screen, so the pixel at x =
    // 16 shows which list is on top and the one at x = 48 shows that the view scaled the world
    // quad up.
    Picture p = draw();
    EXPECT_EQ(target.renderer().lastDrawCalls(), 2);
    EXPECT_TRUE(near(p.at(16, 32), {0, 0, 255})) << "UI over the world";
    EXPECT_TRUE(near(p.at(48, 32), {255, 0, 0}));
}

TEST_F(RendererTest, ListsLongerThanOneVertexBufferDrawEveryQuad) {
    // A buffer's worth of green quads (the first over the screen, the rest tiny), then red ones
    // over the left half.
    const int n = Renderer::kQuadsPerBatch + 5;
    // The filler quads touch only the corner pixel, so the two sampled pixels depend on the
    // full-screen quad at index 0 and on the five that spill into the second batch.
    list.ui.assign(static_cast<size_t>(n), quad(0, 0, 1, 1, nullptr, {0, 1, 0, 1}));
    list.ui[0] = quad(0, 0, kSize, kSize, nullptr, {0, 1, 0, 1});
    for (int i = Renderer::kQuadsPerBatch; i < n; ++i)
        list.ui[static_cast<size_t>(i)] = quad(0, 0, kSize / 2.0f, kSize, nullptr, {1, 0, 0, 1});
    Picture p = draw();
    EXPECT_EQ(target.renderer().lastDrawCalls(), 2);  // one run, split at the buffer's end
    EXPECT_EQ(target.renderer().lastQuadCount(), n);
    EXPECT_TRUE(near(p.at(10, 10), {255, 0, 0}));
    EXPECT_TRUE(near(p.at(50, 50), {0, 255, 0}));
}

TEST_F(RendererTest, TexturesUploadOnceAndAgainWhenTheirVersionChanges) {
    Texture t = solidTexture("t", 255, 0, 0);
    list.ui = {quad(0, 0, kSize, kSize, &t)};
    EXPECT_TRUE(near(draw().at(32, 32), {255, 0, 0}));
    EXPECT_TRUE(near(draw().at(32, 32), {255, 0, 0}));
    EXPECT_EQ(target.renderer().textureUploads(), 1u);

    // Clears the image, then sets bytes 2 and 3 of every pixel, which turns it opaque blue. The
    // version is left alone at first, so the next draw must still show red: the renderer goes by
    // the version and does not compare pixels.
    t.rgba.assign(t.rgba.size(), 0);
    for (size_t i = 2; i < t.rgba.size(); i += 4) t.rgba[i] = t.rgba[i + 1] = 255;
    EXPECT_TRUE(near(draw().at(32, 32), {255, 0, 0})) << "same version: the cached pixels";
    ++t.version;
    EXPECT_TRUE(near(draw().at(32, 32), {0, 0, 255}));
    EXPECT_EQ(target.renderer().textureUploads(), 2u);

    // A new size is a new image.
    const uint32_t id = t.id;
    // The replacement takes over the old id, so it has to land in the same cache entry although
    // its size differs. The count of one cached texture shows that no second entry was made.
    t = solidTexture("t", 0, 255, 0, 255, 8);
    t.id = id;
    t.version = 7;
    EXPECT_TRUE(near(draw().at(32, 32), {0, 255, 0}));
    EXPECT_EQ(target.renderer().cachedTextures(), 1u);
}

TEST_F(RendererTest, UnusableTexturesDrawAsPlainColourAndWarnOnce) {
    Log log;
    std::vector<std::string> warnings;
    log.setSink([&](LogLevel, std::string_view m) { warnings.emplace_back(m); });
    target.renderer().setLog(&log);

    Texture empty;  // sized, but its pixels never came (and no id either)
    empty.name = "missing";
    empty.width = empty.height = 4;
    // The cyan tint tells the outcomes apart: a plain-colour fallback gives exactly cyan, while a
    // skipped quad would leave the black clear colour.
    list.ui = {quad(0, 0, kSize, kSize, &empty, {0, 1, 1, 1})};
    EXPECT_TRUE(near(draw().at(32, 32), {0, 255, 255}));
    EXPECT_TRUE(near(draw().at(32, 32), {0, 255, 255}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'missing'"), std::string::npos) << warnings[0];

    // Once the pixels arrive with a new version, they are used.
    empty = solidTexture("missing", 255, 0, 0);
    empty.id = 0;
    empty.version = 1;
    // With a white tint the texture's red arrives unchanged; the cyan used before has no red and
    // would turn it black.
    list.ui[0].color = Color::white();
    EXPECT_TRUE(near(draw().at(32, 32), {255, 0, 0}));
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(RendererTest, WarmFramesDoNotAllocate) {
    const Texture a = solidTexture("a", 255, 0, 0), b = solidTexture("b", 0, 0, 255);
    list.viewHalfExtents = {1, 1};
    // The mix is meant to break up batches. In the world list b, a, a repeats, giving 200 runs for
    // 300 quads; in the UI list the texture alternates between none and a, so every quad is a run
    // of its own.
    for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>(i % 8) / 8;
        list.world.push_back(quad(x - 1, -1, x, 0, i % 3 ? &a : &b));
        list.ui.push_back(quad(x, 0, x + 8, 8, i % 2 ? &a : nullptr, Color::white(),
                               i % 5 ? DrawMaterial::Sprite : DrawMaterial::SdfText));
    }
    // The first frames may upload textures and grow buffers. The count is taken after them and
    // compared as a difference, since allocations from the setup are already in it. The test calls
    // render directly because draw() fills a new pixel vector each time.
    target.render(list);
    target.render(list);
    const uint64_t before = heapAllocationCount();
    for (int i = 0; i < 3; ++i) target.render(list);
    EXPECT_EQ(heapAllocationCount() - before, 0u);
}

}  // namespace
