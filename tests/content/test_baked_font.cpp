// The font the build bakes: it loads, measures the game's texts, and bad files are reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>
#include <sstream>

#include "platform/content/font_loader.h"
#include "platform/sprite.h"

using namespace platform;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The macro has to expand to a string literal, since it is joined to the file name by literal
// concatenation. The tests read what the build put there, so the font must be baked before they
// run.
const std::string kPng = RINGSHOT_BINARY_DIR "/content/font-main.png";
const std::string kJson = RINGSHOT_BINARY_DIR "/content/font-main.json";

// A grey PNG of the given size, in memory.
std::vector<uint8_t> greyPng(int w, int h) {
    // One byte per pixel. The cast makes the product size_t before it can overflow int.
    std::vector<uint8_t> pixels(size_t(w) * h, 0), out;
    // A lambda without captures converts to the C function pointer that stb wants, so the output
    // vector travels through `context`. Inserting at the end keeps the bytes right even if they
    // come in several chunks.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(context)->insert(
            static_cast<std::vector<uint8_t>*>(context)->end(), bytes, bytes + size);
    };
    // The last argument is the row stride in bytes, which equals w because there is one channel.
    stbi_write_png_to_func(append, &out, w, h, 1, pixels.data(), w);
    return out;
}

}  // namespace

TEST(BakedFont, LoadsAndMeasuresTheGamesTexts) {
    Assets assets;
    DataIssues issues;
    const Font* font = loadBakedFont(kPng, kJson, assets, issues);
    ASSERT_TRUE(font) << testing::PrintToString(issues.errors);
    EXPECT_TRUE(issues.ok());
    EXPECT_TRUE(issues.warnings.empty()) << testing::PrintToString(issues.warnings);
    // The font is registered under "main", and lookups must give the very object that was
    // returned.
    EXPECT_EQ(assets.get<Font>("main"), font);

    const Texture* atlas = font->atlas;
    ASSERT_TRUE(atlas);
    EXPECT_EQ(assets.get<Texture>("font-main"), atlas);
    EXPECT_TRUE(atlas->sdf);
    EXPECT_EQ(atlas->width, 512);
    EXPECT_EQ(atlas->height, 512);
    EXPECT_EQ(atlas->rgba.size(), 512u * 512u * 4u);
    EXPECT_NE(atlas->id, 0u);

    // Printable ASCII. The range starts with the space, which has no outline, so this loop checks
    // presence and not size.
    for (uint32_t cp = 32; cp <= 126; ++cp) EXPECT_TRUE(font->find(cp)) << cp;
    for (uint32_t cp : {0xD7u, 0xE9u, 0x15Fu, 0x131u, 0x11Fu, 0xFCu}) {  // × é ş ı ğ ü
        const Glyph* g = font->find(cp);
        ASSERT_TRUE(g) << cp;
        EXPECT_GT(g->size.x, 0) << cp;
        EXPECT_GT(g->advance, 0) << cp;
    }

    // At size 48 the three glyphs of "+12" must measure between 38.4 and 144.
    const float plus12 = font->measure("+12", 48);
    const float efsane = font->measure("Efsane!", 48);
    const float times2 = font->measure("Efsane! × 2", 48);
    EXPECT_GT(plus12, 48 * 0.8f);  // three glyphs of a 48 px font
    EXPECT_LT(plus12, 48 * 3);
    // `times2` also holds two spaces and the multiplication sign, so it must exceed its two
    // measured parts by their advances.
    EXPECT_GT(times2, efsane + font->measure("2", 48));
    // Width scales linearly with the size: 96 is twice 48. The tolerance is for float rounding.
    EXPECT_NEAR(font->measure("+12", 96), 2 * plus12, 1e-3);
    EXPECT_GT(font->lineHeight, font->ascent);
    EXPECT_GT(font->ascent, font->descent);

    // The distance field: inside the bar of an "I" is above the edge value, the glyph box's
    // corner (spread pixels away from any outline) is background.
    const Glyph* l = font->find('I');
    ASSERT_TRUE(l);
    // Turns a normalised atlas position into a texel by truncation and reads its alpha, the fourth
    // byte, where the distance is stored.
    auto value = [&](float u, float v) {
        int x = int(u * atlas->width), y = int(v * atlas->height);
        return int(atlas->rgba[(size_t(y) * atlas->width + x) * 4 + 3]);
    };
    EXPECT_GT(value(l->uv.x + l->uv.w * 0.5f, l->uv.y + l->uv.h * 0.5f), 128);
    // Half a texel in from the box's corner is the centre of its first texel, so truncation cannot
    // slip to the neighbour: a box starting at texel 100 gives 100.5, which becomes 100.
    EXPECT_LT(value(l->uv.x + 0.5f / atlas->width, l->uv.y + 0.5f / atlas->height), 40);
}

TEST(BakedFont, BadFilesAreReported) {
    // The good glyph table, read once, lets the in-memory cases below spoil one input at a time.
    std::ifstream in(kJson);
    std::stringstream table;
    table << in.rdbuf();
    // This matches the table's atlas size, so a failure with this image comes from the table.
    const std::vector<uint8_t> png512 = greyPng(512, 512);

    {
        // Every block has its own assets and issues, so the error counts don't mix and no earlier
        // font can be found by name.
        Assets assets;
        DataIssues issues;
        EXPECT_FALSE(loadBakedFont("/nonexistent/font.png", kJson, assets, issues));
        EXPECT_THAT(issues.errors, testing::ElementsAre("/nonexistent/font.png: cannot be read"));
        EXPECT_FALSE(assets.get<Font>("main"));
    }
    {
        Assets assets;
        DataIssues issues;
        const uint8_t junk[] = {1, 2, 3, 4, 5};
        EXPECT_FALSE(loadBakedFontFromMemory(junk, table.str(), assets, issues));
        ASSERT_EQ(issues.errors.size(), 1u);
        EXPECT_THAT(issues.errors[0], StartsWith("font (image): cannot be decoded"));
    }
    {
        Assets assets;
        DataIssues issues;
        // Both inputs are readable here; they just disagree about the size, 256 against 512.
        EXPECT_FALSE(loadBakedFontFromMemory(greyPng(256, 256), table.str(), assets, issues));
        ASSERT_EQ(issues.errors.size(), 1u);
        EXPECT_THAT(issues.errors[0], StartsWith("font.atlasSize: does not match the 256x256"));
    }
    {
        Assets assets;
        DataIssues issues;
        // The text breaks off after a comma, so the JSON parser fails and the message gives the
        // line.
        EXPECT_FALSE(loadBakedFontFromMemory(png512, "{\"size\": 48,", assets, issues));
        ASSERT_EQ(issues.errors.size(), 1u);
        EXPECT_THAT(issues.errors[0], StartsWith("font: line 1"));
    }

    // A broken reload leaves the working font and its atlas as they were.
    Assets assets;
    DataIssues issues;
    const Font* font = loadBakedFont(kPng, kJson, assets, issues);
    ASSERT_TRUE(font);
    const Texture* atlas = font->atlas;
    // Remembered before the bad reload, because the same objects are compared afterwards.
    const uint32_t version = atlas->version;
    const size_t glyphs = font->glyphCount();
    // The image is valid and the table parses, but its glyph has nothing except an id. The loader
    // must find that out before it touches the font or the atlas, or the comparisons below would
    // show a half-done update.
    EXPECT_FALSE(
        loadBakedFontFromMemory(png512, R"({"size": 48, "glyphs": [{"id": 65}]})", assets, issues));
    EXPECT_THAT(issues.errors[0], HasSubstr("font.glyphs[0]"));
    EXPECT_EQ(assets.get<Font>("main"), font);
    EXPECT_EQ(font->glyphCount(), glyphs);
    EXPECT_EQ(font->atlas, atlas);
    EXPECT_EQ(atlas->version, version);

    // A good reload updates both in place, and the backend sees a new version.
    issues = {};
    // The pointer stays the same over a reload, so code that holds the font need not look it up
    // again.
    EXPECT_EQ(loadBakedFont(kPng, kJson, assets, issues), font);
    EXPECT_EQ(font->atlas, atlas);
    EXPECT_GT(atlas->version, version);
}
