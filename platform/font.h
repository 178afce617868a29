#pragma once
// Fonts for UI text: a glyph table over a signed-distance atlas, UTF-8 decoding and the walk
// through a string with rich-text tags.
//
// Font units are atlas pixels at the font's base size: a glyph drawn at font size S is scaled by
// S / baseSize. Vertical metrics grow upward from the baseline.

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data.h"
#include "platform/math.h"

namespace platform {

struct Texture;

inline constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point starting at text[pos] and moves pos past it. Malformed, overlong,
// surrogate or truncated sequences give U+FFFD and move on by one byte, so a loop always ends.
uint32_t decodeUtf8(std::string_view text, size_t& pos);

struct Glyph {
    uint32_t codepoint = 0;
    Rect uv;       // atlas region, 0..1, y downward from the top row (like sprites)
    Vec2 size;     // quad size, font units
    Vec2 bearing;  // from the pen on the baseline to the quad's upper-left corner, y up
    float advance = 0;
};

class Font {
  public:
    Font();

    std::string name;
    float baseSize = 32;
    float lineHeight = 38;    // baseline to baseline
    float ascent = 30;        // above the baseline
    float descent = 8;        // below the baseline, positive
    float distanceRange = 4;  // distance field spread, atlas pixels
    const Texture* atlas = nullptr;

    // Adds a glyph, replacing one with the same code point.
    void addGlyph(const Glyph& glyph);
    const Glyph* find(uint32_t codepoint) const;
    // The glyph to draw: the code point's own, else '?', else none.
    const Glyph* glyphFor(uint32_t codepoint) const;
    size_t glyphCount() const { return glyphs_.size(); }

    float scale(float fontSize) const { return baseSize > 0 ? fontSize / baseSize : 0; }
    // Pen advance of a code point at a font size (a missing space still advances).
    float advance(uint32_t codepoint, float fontSize) const;
    // Width of the widest line (lines split at '\n'), in the units of fontSize.
    float measure(std::string_view text, float fontSize, bool richText = false) const;

    // Reads a glyph table:
    //   {
    //     "name": "Rounded",
    //     "size": 64,                  base size (atlas pixels per em)
    //     "lineHeight": 78, "ascent": 60, "descent": 16,
    //     "distanceRange": 8,          optional, atlas pixels
    //     "atlasSize": [512, 512],     optional when the atlas texture has a size
    //     "glyphs": [
    //       {"id": 65, "x": 0, "y": 0, "w": 40, "h": 48, "xoff": 1, "yoff": 47, "advance": 41},
    //       {"char": "×", ...}         "char" (one code point) instead of "id"
    //     ]
    //   }
    // x, y, w, h: the glyph's box in the atlas in pixels, y from the top row; xoff, yoff: the
    // box's upper-left corner relative to the pen on the baseline (y up). Problems are reported
    // under `where`; returns nothing when there were errors.
    static std::optional<Font> loadFromJson(const nlohmann::json& doc, const Texture* atlas,
                                            DataIssues& issues, const std::string& where = "font");

  private:
    void rebuildAsciiIndex();
    std::vector<Glyph> glyphs_;  // sorted by code point
    int32_t ascii_[128];         // index into glyphs_, -1 when absent
};

// Walks a string code point by code point. With rich text on, the tags <b>, <i>, <color=#RRGGBB>,
// <color=#RRGGBBAA>, <size=N> and their closing tags are consumed and change the style instead of
// being drawn; a malformed tag is drawn as written. Copyable, so a line can be walked twice.
class TextCursor {
  public:
    TextCursor(std::string_view text, bool richText, float fontSize, Color color);

    // The next visible code point; false at the end.
    bool next(uint32_t& codepoint);
    size_t position() const { return pos_; }
    bool atEnd() const { return pos_ >= text_.size(); }

    float size() const {
        return sizeDepth_ > 0 ? sizes_[std::min(sizeDepth_, kDepth) - 1] : baseSize_;
    }
    Color color() const {
        return colorDepth_ > 0 ? colors_[std::min(colorDepth_, kDepth) - 1] : baseColor_;
    }
    bool colored() const { return colorDepth_ > 0; }  // inside a <color> tag
    bool bold() const { return bold_ > 0; }
    bool italic() const { return italic_ > 0; }

  private:
    static constexpr int kDepth = 8;
    bool consumeTag();
    std::string_view text_;
    size_t pos_ = 0;
    bool rich_;
    float baseSize_;
    Color baseColor_;
    float sizes_[kDepth] = {};
    Color colors_[kDepth];
    int sizeDepth_ = 0, colorDepth_ = 0;
    int bold_ = 0, italic_ = 0;
};

}  // namespace platform
