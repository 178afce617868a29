/*
 * Breaks text into lines and turns code points into glyph quads. breakLine measures a line and
 * moves the cursor on; a caller walks the same stretch again through placeGlyph. Both take widths
 * from advanceOf, so a line is drawn as wide as it was measured.
 */
#include "platform/text_layout.h"

#include <algorithm>

namespace platform {

namespace {

bool isBreakable(uint32_t cp) { return cp == ' '; }

float advanceOf(const Font& f, uint32_t cp, float size, TextAdvance advance) {
    return advance ? advance(f, cp, size) : f.advance(cp, size);
}

}  // namespace

TextLine breakLine(const Font& f, TextCursor& cur, float maxWidth, TextAdvance advance) {
    float width = 0, largest = 0;
    bool haveBreak = false;
    TextLine atBreak{};
    TextCursor afterBreak = cur;
    auto sized = [&](float fallback) { return largest > 0 ? largest : fallback; };
    for (;;) {
        TextCursor before = cur;
        uint32_t cp;
        if (!cur.next(cp)) return {cur.position(), width, sized(cur.size())};
        if (cp == '\n') return {before.position(), width, sized(before.size())};
        float adv = advanceOf(f, cp, cur.size(), advance);
        // The width > 0 test lets a first code point through however wide it is, so the cursor
        // moves on. With maxWidth 50 and advances of 10, "aaa bbb" overflows at the second b (50 +
        // 10) and ends at the space with width 30; the next line starts at the first b.
        if (width > 0 && width + adv > maxWidth && !isBreakable(cp)) {
            if (haveBreak) {
                cur = afterBreak;
                return atBreak;
            }
            cur = before;
            return {before.position(), width, sized(before.size())};
        }
        if (isBreakable(cp)) {
            haveBreak = true;
            atBreak = {before.position(), width, sized(cur.size())};
            afterBreak = cur;
        }
        width += adv;
        largest = std::max(largest, cur.size());
    }
}

PlacedGlyph placeGlyph(const Font& f, uint32_t cp, float size, float x, float baseline,
                       TextAdvance advance) {
    PlacedGlyph p;
    p.codepoint = cp;
    p.x = x;
    p.advance = advanceOf(f, cp, size, advance);
    const Glyph* g = f.glyphFor(cp);
    // A blank still carries its advance, so the pen moves on though there is no quad.
    if (!g || g->size.x <= 0 || g->size.y <= 0) return p;
    p.glyph = g;
    const float k = f.scale(size);
    const float x0 = x + g->bearing.x * k, x1 = x0 + g->size.x * k;
    const float y1 = baseline + g->bearing.y * k, y0 = y1 - g->size.y * k;
    p.pos[0] = {x0, y0};
    p.pos[1] = {x1, y0};
    p.pos[2] = {x1, y1};
    p.pos[3] = {x0, y1};
    // Atlas rows run downward, so the quad's bottom edge takes the glyph box's last row.
    const Rect& u = g->uv;
    p.uv[0] = {u.x, u.y + u.h};
    p.uv[1] = {u.x + u.w, u.y + u.h};
    p.uv[2] = {u.x + u.w, u.y};
    p.uv[3] = {u.x, u.y};
    return p;
}

}  // namespace platform
