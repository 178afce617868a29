// A font: its text decoded to code points, and its glyph table read with located errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/font.h"
#include "platform/sprite.h"

using namespace platform;

// decodeUtf8 reads one code point at pos and moves pos past it. For C3 97 the low five bits of the
// first byte, 3, shift up by six and join the low six bits of the second, 0x17, which gives 0xD7.
// The overlong form and ED A0 80, which would come out as the surrogate 0xD800, give one
// replacement per byte, so after a refusal decoding resumes at the very next byte.
TEST(UIText, Utf8DecodesMultiplicationSignAndSurvivesBadBytes) {
    struct Case {
        std::string bytes;
        std::vector<uint32_t> codepoints;
    } cases[] = {
        {"\xC3\x97", {0xD7}},  // ×
        {"x\xC3\x97"
         "2",
         {'x', 0xD7, '2'}},
        {"\xE2\x82\xAC\xF0\x9F\x8E\xAF", {0x20AC, 0x1F3AF}},
        {"\xC3", {kReplacementCharacter}},                             // cut short
        {"\xC0\x80", {kReplacementCharacter, kReplacementCharacter}},  // overlong
        {"\xED\xA0\x80", {kReplacementCharacter, kReplacementCharacter, kReplacementCharacter}},
        {"\x97"
         "a",
         {kReplacementCharacter, 'a'}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        // The loop has no step of its own: it ends only because decodeUtf8 moves pos forward on
        // bad bytes too.
        for (size_t pos = 0; pos < c.bytes.size();) got.push_back(decodeUtf8(c.bytes, pos));
        EXPECT_EQ(got, c.codepoints) << c.bytes;
    }
}

// One good table is loaded and measured, then a set of tables with one fault each must fail, with
// the file, the array index and the field in the message.
TEST(UIText, FontLoadsAGlyphTableAndNamesTheBadPlaces) {
    Texture atlas;
    atlas.width = 128;
    atlas.height = 64;
    nlohmann::json good = nlohmann::json::parse(R"({
        "name": "Rounded", "size": 32, "lineHeight": 40, "ascent": 30, "descent": 8,
        "glyphs": [
            {"id": 65, "x": 0, "y": 0, "w": 20, "h": 30, "xoff": 1, "yoff": 29, "advance": 22},
            {"char": "×", "x": 64, "y": 32, "w": 16, "h": 16, "yoff": 20, "advance": 18}
        ]})");
    DataIssues issues;
    auto font = Font::loadFromJson(good, &atlas, issues, "fonts/rounded.json");
    ASSERT_TRUE(font) << (issues.errors.empty() ? "" : issues.errors[0]);
    // The second glyph is keyed by its character instead of a number, so it must be found under
    // that character's code point.
    ASSERT_NE(font->find(0xD7), nullptr);
    // Pixel positions become fractions of the atlas: 64 / 128 and 32 / 64 are both 0.5.
    EXPECT_FLOAT_EQ(font->find(0xD7)->uv.x, 0.5f);
    EXPECT_FLOAT_EQ(font->find(0xD7)->uv.y, 0.5f);
    // Measuring at 64 doubles a font of size 32, so the advances 22 and 18 count as 44 and 36.
    EXPECT_FLOAT_EQ(font->measure("A×", 64), 44 + 36);

    // In the box case x 120 plus width 20 reaches 140, past the atlas width of 128.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"glyphs": []})", "fonts/rounded.json.size: missing"},
        {R"({"size": 0, "glyphs": []})", "fonts/rounded.json.size: must be greater than 0"},
        {R"({"size": 32})", "fonts/rounded.json.glyphs: missing"},
        {R"({"size": 32, "glyphs": [{"id": 65, "x": 0, "y": 0, "w": 1, "h": 1}]})",
         "fonts/rounded.json.glyphs[0].advance: missing"},
        {R"({"size": 32, "glyphs": [{"char": "ab", "x": 0, "y": 0, "w": 1, "h": 1, "advance": 1}]})",
         "fonts/rounded.json.glyphs[0].char: expected a single character"},
        {R"({"size": 32, "glyphs": [{"id": 65, "x": 120, "y": 0, "w": 20, "h": 1, "advance": 1}]})",
         "fonts/rounded.json.glyphs[0]: box lies outside the atlas"},
        {R"({"size": 32, "glyphs": [{"id": "A", "x": 0, "y": 0, "w": 1, "h": 1, "advance": 1}]})",
         "fonts/rounded.json.glyphs[0].id: expected an integer"},
    };
    for (const Case& c : cases) {
        // A new issue list for each case keeps errors[0] from being left over from the case
        // before.
        DataIssues bad;
        EXPECT_FALSE(
            Font::loadFromJson(nlohmann::json::parse(c.json), &atlas, bad, "fonts/rounded.json"))
            << c.json;
        ASSERT_FALSE(bad.errors.empty()) << c.json;
        EXPECT_EQ(bad.errors[0], c.error);
    }
    DataIssues noSize;
    EXPECT_FALSE(Font::loadFromJson(good, nullptr, noSize, "f"));  // no atlas size known
}
