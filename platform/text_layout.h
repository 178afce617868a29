#pragma once
// Text laid out for drawing: lines broken to a width and aligned, and each glyph's quad placed
// on its baseline. UI texts and the backends' own screens (the test ads) lay text out here, so
// it sits the same everywhere.

#include <cstddef>
#include <cstdint>

#include "platform/font.h"
#include "platform/math.h"

namespace platform {

// A code point's pen advance at a font size. Null: the font's own (Font::advance); a caller that
// draws some marks itself gives their widths here.
using TextAdvance = float (*)(const Font& font, uint32_t codepoint, float fontSize);

struct TextLine {
    size_t end;   // where the line's visible text stops
    float width;  // in the units of the font sizes
    float size;   // largest font size on the line
};

// Measures one line from `cur` and moves `cur` to the start of the next. Lines end at '\n' and,
// with a finite width, at the last space before the text would overflow (a word longer than the
// width overflows).
TextLine breakLine(const Font& font, TextCursor& cur, float maxWidth,
                   TextAdvance advance = nullptr);

// Where a line `width` wide starts in a box from `left`, `boxWidth` wide: anchor 0 puts it at the
// box's left edge, 0.5 in its middle, 1 at its right edge. With a box of no width, the line's
// left end, middle or right end is at `left`.
inline float lineStart(float left, float boxWidth, float width, float anchor) {
    return left + (boxWidth - width) * anchor;
}

// One code point of a line, placed.
struct PlacedGlyph {
    uint32_t codepoint = 0;
    float x = 0;                   // the pen on the baseline, before the code point
    float advance = 0;             // how far the pen moves past it
    const Glyph* glyph = nullptr;  // what the font draws for it (null: nothing, a blank say)
    Vec2 pos[4];                   // the glyph's quad: lower-left, lower-right, upper-right,
    Vec2 uv[4];                    // upper-left, and its atlas corners in the same order
};

// The code point at font size `size` with the pen at (x, baseline).
PlacedGlyph placeGlyph(const Font& font, uint32_t codepoint, float size, float x, float baseline,
                       TextAdvance advance = nullptr);

// Walks the line that starts at `cur` and stops at `end` (as breakLine found it), the pen from
// x on the baseline, calling visit(const PlacedGlyph&, const TextCursor&) for every code point;
// the cursor holds the style there (size, colour, bold, italic).
template <class Visit>
void walkLine(const Font& font, TextCursor cur, size_t end, float x, float baseline, Visit&& visit,
              TextAdvance advance = nullptr) {
    uint32_t cp;
    while (cur.position() < end && cur.next(cp)) {
        const PlacedGlyph g = placeGlyph(font, cp, cur.size(), x, baseline, advance);
        visit(g, cur);
        x += g.advance;
    }
}

}  // namespace platform
