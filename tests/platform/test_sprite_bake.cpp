// The sprite atlas drawn at build time for the page: loaded back, it must be exactly what
// drawing the recipes at start-up gives, and an atlas made from other recipes is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "platform/content/raster.h"
#include "platform/sprite.h"
#include "platform/web/sprite_bake.h"

using namespace platform;

namespace {

struct SpriteBake : ::testing::Test {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // files.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ringshot-bake-" + std::to_string(::getpid()));
    // A stem and not a file name: the pixels lie at this path with ".rgba" added.
    std::string path = (dir / "sprites").string();
    nlohmann::json recipes;

    void SetUp() override {
        std::filesystem::create_directories(dir);
        DataIssues issues;
        // The game's own recipes are used, so a new kind of shape in them is covered here without
        // a change to the test.
        auto doc = loadJsonFile(std::string(RINGSHOT_SOURCE_DIR) + "/assets/ringshot.json", issues);
        ASSERT_TRUE(doc && doc->contains("Sprites"));
        recipes = (*doc)["Sprites"];
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Draws the recipes and writes the atlas to the fixture's path. A failed ASSERT leaves only
    // this function, and the calling test carries on after it.
    void bake(const nlohmann::json& from) {
        Assets drawn;
        DataIssues issues;
        RasterOptions o;
        // Must equal the scale used for the drawing it is compared with, or the two atlases would
        // differ in size and pixels.
        o.resolutionScale = 2;
        ASSERT_TRUE(rasterizeSprites(from, drawn, issues, "Sprites", o));
        std::string error;
        ASSERT_TRUE(writeBakedSprites(drawn, o.atlasName, path, error)) << error;
    }
};

TEST_F(SpriteBake, LoadsTheSameSpritesAndPixelsAsDrawingThem) {
    bake(recipes);
    // Two separate sets, so a sprite missing from the baked one cannot be found in the drawn one
    // by mistake.
    Assets drawn, baked;
    DataIssues issues;
    RasterOptions o;
    o.resolutionScale = 2;
    ASSERT_TRUE(rasterizeSprites(recipes, drawn, issues, "Sprites", o));
    std::string why;
    ASSERT_TRUE(loadBakedSprites(path, recipes, "sprites", baked, why)) << why;

    const Texture* a = drawn.get<Texture>("sprites");
    const Texture* b = baked.get<Texture>("sprites");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two whole pixel buffers.
    EXPECT_TRUE(a->rgba == b->rgba);
    // A texture that was loaded and not drawn still needs an id of its own; 0 is not accepted.
    EXPECT_NE(b->id, 0u);
    for (auto it = recipes.begin(); it != recipes.end(); ++it) {
        SCOPED_TRACE(it.key());
        const Sprite* s = drawn.get<Sprite>(it.key());
        const Sprite* t = baked.get<Sprite>(it.key());
        ASSERT_TRUE(s && t);
        // Compared as a pointer: the sprite must use the texture object held in the same set, not
        // one with equal contents.
        EXPECT_EQ(t->texture, b);
        EXPECT_FLOAT_EQ(s->uv.x, t->uv.x);
        EXPECT_FLOAT_EQ(s->uv.y, t->uv.y);
        EXPECT_FLOAT_EQ(s->uv.w, t->uv.w);
        EXPECT_FLOAT_EQ(s->uv.h, t->uv.h);
        EXPECT_FLOAT_EQ(s->sizePixels.x, t->sizePixels.x);
        EXPECT_FLOAT_EQ(s->sizePixels.y, t->sizePixels.y);
        EXPECT_FLOAT_EQ(s->pixelsPerUnit, t->pixelsPerUnit);
        EXPECT_FLOAT_EQ(s->pivot.x, t->pivot.x);
        EXPECT_FLOAT_EQ(s->pivot.y, t->pivot.y);
    }
}

// What the page does when the bake does not fit: draws the sprites itself.
TEST_F(SpriteBake, RefusesAnAtlasThatDoesNotFitTheRecipes) {
    // The bake holds just the first two recipes, which leaves others to play the sprite that was
    // added later.
    nlohmann::json two = nlohmann::json::object();
    auto it = recipes.begin();
    two[it.key()] = it.value();
    ++it;
    two[it.key()] = it.value();
    bake(two);

    nlohmann::json more = two;
    more[(++it).key()] = it.value();
    // As many entries as were baked, and the same recipes, with only one name changed. Comparing
    // the number of sprites would not be enough to refuse it.
    nlohmann::json renamed = nlohmann::json::object();
    renamed["someone else"] = two.begin().value();
    renamed[std::next(two.begin()).key()] = std::next(two.begin()).value();
    struct Case {
        const char* what;
        nlohmann::json recipes;
    } cases[] = {{"a sprite added since", more},
                 {"a sprite renamed since", renamed},
                 {"no recipes", nlohmann::json::object()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Assets assets;
        std::string why;
        EXPECT_FALSE(loadBakedSprites(path, c.recipes, "sprites", assets, why));
        EXPECT_FALSE(why.empty());
        // A refusal must leave nothing behind, since the caller goes on to draw the sprites into a
        // set itself.
        EXPECT_EQ(assets.get<Texture>("sprites"), nullptr);
    }

    // A cut-short pixel file, and none at all.
    std::filesystem::resize_file(path + ".rgba", 1000);
    // The recipes now match the bake, so only the state of the pixel file can explain a refusal.
    Assets assets;
    std::string why;
    EXPECT_FALSE(loadBakedSprites(path, two, "sprites", assets, why));
    // Cut short and missing are separate cases: one file opens but holds too little, the other
    // does not open.
    std::filesystem::remove(path + ".rgba");
    EXPECT_FALSE(loadBakedSprites(path, two, "sprites", assets, why));
    EXPECT_EQ(assets.get<Texture>("sprites"), nullptr);
}

}  // namespace
