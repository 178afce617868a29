/*
 * Turns UTF-8 text into code points, code points into glyphs, and JSON glyph tables into fonts.
 * Glyphs stay sorted by code point, so a lookup is an array read for ASCII and a binary search for
 * the rest. Measuring runs a TextCursor through breakLine, and the cursor applies rich-text tags
 * while it decodes. The loader gathers as many problems as it can before it gives up, and it adds
 * its glyphs through the same path as any other caller.
 */
#include "platform/font.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/sprite.h"
#include "platform/text_layout.h"

namespace platform {

// At the end of the text pos does not move, so callers test for the end themselves. For the bytes
// C3 97 the lead gives len 2 and cp 3, and the second byte gives (3 << 6) | 0x17 = 0xD7.
uint32_t decodeUtf8(std::string_view s, size_t& pos) {
    if (pos >= s.size()) return kReplacementCharacter;
    const auto b0 = static_cast<uint8_t>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t len;
    uint32_t cp, least;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1Fu, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0Fu, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07u, least = 0x10000;
    } else {
        // A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above lands here.
        ++pos;
        return kReplacementCharacter;
    }
    if (pos + len > s.size()) {
        ++pos;
        return kReplacementCharacter;
    }
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<uint8_t>(s[pos + i]);
        // Skipping only the lead byte lets decoding resume at the byte that broke the sequence,
        // which may start a valid character.
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacementCharacter;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // least catches overlong forms: C0 80 decodes to 0, which is below the 0x80 that two bytes
    // must reach.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementCharacter;
    }
    pos += len;
    return cp;
}

// ---------------- Font ----------------

namespace {
bool isSpace(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0xA0; }
}  // namespace

// find() reads any entry of 0 or more as an index into glyphs_, so the table must start at -1.
Font::Font() { std::fill(std::begin(ascii_), std::end(ascii_), -1); }

// Keeps glyphs_ sorted, as both lookups need. An insertion can move the other glyphs, so pointers
// from find() do not survive this call and the ASCII indices are rebuilt.
void Font::addGlyph(const Glyph& glyph) {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), glyph.codepoint,
                               [](const Glyph& g, uint32_t cp) { return g.codepoint < cp; });
    if (it != glyphs_.end() && it->codepoint == glyph.codepoint)
        *it = glyph;
    else
        glyphs_.insert(it, glyph);
    rebuildAsciiIndex();
}

void Font::rebuildAsciiIndex() {
    std::fill(std::begin(ascii_), std::end(ascii_), -1);
    // The sort order puts ASCII first, so the loop can stop at the first code point of 128 or
    // more.
    for (size_t i = 0; i < glyphs_.size() && glyphs_[i].codepoint < 128; ++i)
        ascii_[glyphs_[i].codepoint] = static_cast<int32_t>(i);
}

const Glyph* Font::find(uint32_t cp) const {
    if (cp < 128) return ascii_[cp] < 0 ? nullptr : &glyphs_[static_cast<size_t>(ascii_[cp])];
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), cp,
                               [](const Glyph& g, uint32_t c) { return g.codepoint < c; });
    return it != glyphs_.end() && it->codepoint == cp ? &*it : nullptr;
}

const Glyph* Font::glyphFor(uint32_t cp) const {
    if (const Glyph* g = find(cp)) return g;
    // Blanks and control characters without a glyph of their own show nothing.
    if (isSpace(cp) || cp < 0x20) return nullptr;
    // Still null when the font has no '?', so callers must handle that.
    return find('?');
}

// Follows the same fallbacks as glyphFor(), so the pen moves by the width of what is drawn. Blanks
// without a glyph get a width from the font size: at size 40 a tab advances 40 and a space 10.
float Font::advance(uint32_t cp, float fontSize) const {
    if (const Glyph* g = find(cp)) return g->advance * scale(fontSize);
    if (cp == '\t') return fontSize;
    if (isSpace(cp)) return 0.25f * fontSize;
    if (cp < 0x20) return 0;
    const Glyph* g = find('?');
    return g ? g->advance * scale(fontSize) : 0;
}

float Font::measure(std::string_view text, float fontSize, bool richText) const {
    float widest = 0;
    // With no width limit, lines end only at '\n'. Empty text never enters the loop and measures
    // 0.
    for (TextCursor cur(text, richText, fontSize, Color::white()); !cur.atEnd();)
        widest =
            std::max(widest, breakLine(*this, cur, std::numeric_limits<float>::infinity()).width);
    return widest;
}

std::optional<Font> Font::loadFromJson(const nlohmann::json& doc, const Texture* atlas,
                                       DataIssues& issues, const std::string& where) {
    // issues may already hold errors from other data, so only those added after this point make
    // the load fail.
    const size_t errorsBefore = issues.errors.size();
    DataNode root(&doc, where, &issues);
    if (!root.expectObject()) return std::nullopt;
    root.allowKeys({"name", "size", "lineHeight", "ascent", "descent", "distanceRange", "atlasSize",
                    "glyphs"});

    auto required = [](const DataNode& node, std::string_view key, float& out) {
        if (!node.has(key)) {
            node.issues().error(node.child(key).path(), "missing");
            return false;
        }
        return node.read(key, out);
    };
    auto positive = [](const DataNode& node, std::string_view key, float value) {
        if (value > 0) return true;
        node.issues().error(node.child(key).path(), "must be greater than 0");
        return false;
    };

    Font font;
    font.atlas = atlas;
    root.read("name", font.name);
    if (required(root, "size", font.baseSize)) positive(root, "size", font.baseSize);
    // Defaults in proportion to the base size, set before the reads so that keys in the document
    // replace them. A size of 64 gives 76.8, 51.2 and 12.8.
    font.lineHeight = font.baseSize * 1.2f;
    font.ascent = font.baseSize * 0.8f;
    font.descent = font.baseSize * 0.2f;
    if (root.read("lineHeight", font.lineHeight)) positive(root, "lineHeight", font.lineHeight);
    root.read("ascent", font.ascent);
    root.read("descent", font.descent);
    if (root.read("distanceRange", font.distanceRange))
        positive(root, "distanceRange", font.distanceRange);

    // The texture's size is only a starting value; an atlasSize in the document replaces it.
    Vec2 atlasSize = atlas ? Vec2(float(atlas->width), float(atlas->height)) : Vec2{};
    root.read("atlasSize", atlasSize);
    if (atlasSize.x <= 0 || atlasSize.y <= 0) {
        issues.error(root.child("atlasSize").path(),
                     "missing or not positive (and the atlas texture has no size)");
        // Zero marks the size as unusable: the glyph loop still checks each entry's keys but skips
        // the box test and the divisions.
        atlasSize = {};
    }

    DataNode list = root.child("glyphs");
    if (!list.json()) {
        issues.error(list.path(), "missing");
    } else if (list.expectArray()) {
        for (size_t i = 0; i < list.size(); ++i) {
            DataNode e = list.at(i);
            if (!e.expectObject()) continue;
            e.allowKeys({"id", "char", "x", "y", "w", "h", "xoff", "yoff", "advance"});
            Glyph g;
            bool ok = true;
            if (e.has("id")) {
                int32_t id = -1;
                ok = e.read("id", id);
                if (ok && (id < 0 || id > 0x10FFFF)) {
                    issues.error(e.child("id").path(), "not a Unicode code point");
                    ok = false;
                }
                // After a failed read this value is meaningless, but ok is false then and the
                // entry is dropped below.
                g.codepoint = static_cast<uint32_t>(id);
            } else if (e.has("char")) {
                std::string ch;
                ok = e.read("char", ch);
                size_t pos = 0;
                if (ok) g.codepoint = decodeUtf8(ch, pos);
                // The one decoded character must use up the whole string: "ab" leaves pos at 1 of
                // 2 and is refused.
                if (ok && (ch.empty() || pos != ch.size())) {
                    issues.error(e.child("char").path(), "expected a single character");
                    ok = false;
                }
            } else {
                issues.error(e.path(), "missing \"id\" or \"char\"");
                ok = false;
            }
            float x = 0, y = 0, w = 0, h = 0;
            // The call stands before "&& ok" so that it runs even after a failure; the other way
            // round, only the first missing key would be reported.
            ok = required(e, "x", x) && ok;
            ok = required(e, "y", y) && ok;
            ok = required(e, "w", w) && ok;
            ok = required(e, "h", h) && ok;
            ok = required(e, "advance", g.advance) && ok;
            e.read("xoff", g.bearing.x);
            e.read("yoff", g.bearing.y);
            if (!ok || atlasSize.x <= 0) continue;
            if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > atlasSize.x || y + h > atlasSize.y) {
                issues.error(e.path(), "box lies outside the atlas");
                continue;
            }
            g.size = {w, h};
            // The last two values are extents, not a far corner: in a 512 pixel wide atlas, x 128
            // and w 32 give 0.25 and 0.0625.
            g.uv = {x / atlasSize.x, y / atlasSize.y, w / atlasSize.x, h / atlasSize.y};
            if (font.find(g.codepoint))
                issues.warning(e.path(), "repeats code point " + std::to_string(g.codepoint) +
                                             " (this one is kept)");
            font.addGlyph(g);
        }
    }
    if (issues.errors.size() != errorsBefore) return std::nullopt;
    return font;
}

// ---------------- TextCursor ----------------

TextCursor::TextCursor(std::string_view text, bool richText, float fontSize, Color color)
    : text_(text), rich_(richText), baseSize_(fontSize), baseColor_(color) {}

// Can return false although atEnd() was false just before, when only tags were left.
bool TextCursor::next(uint32_t& cp) {
    while (pos_ < text_.size()) {
        // A refused tag leaves pos_ on the '<', which is then decoded as an ordinary character.
        if (rich_ && text_[pos_] == '<' && consumeTag()) continue;
        cp = decodeUtf8(text_, pos_);
        return true;
    }
    return false;
}

// Changes the style and pos_ only when the whole tag is understood; each false return leaves the
// cursor as it was.
bool TextCursor::consumeTag() {
    size_t close = text_.find('>', pos_ + 1);
    if (close == std::string_view::npos) return false;
    std::string_view tag = text_.substr(pos_ + 1, close - pos_ - 1);
    // In "1 < 2 <b>" the first '<' would otherwise pair with the '>' of the real tag. Refusing it
    // draws that '<' and lets <b> be found later.
    if (tag.find('<') != std::string_view::npos) return false;

    // Matches the prefix and strips one pair of equal quotes, so size="40" and size=40 read the
    // same.
    auto value = [&](std::string_view prefix, std::string_view& out) {
        if (tag.substr(0, prefix.size()) != prefix) return false;
        out = tag.substr(prefix.size());
        if (out.size() >= 2 && (out.front() == '"' || out.front() == '\'') &&
            out.back() == out.front())
            out = out.substr(1, out.size() - 2);
        return true;
    };
    std::string_view v;
    if (tag == "b") {
        ++bold_;
    } else if (tag == "/b") {
        // Styles are counted so that nested tags close one level at a time; a closing tag with no
        // opening one stays at 0.
        bold_ = std::max(0, bold_ - 1);
    } else if (tag == "i") {
        ++italic_;
    } else if (tag == "/i") {
        italic_ = std::max(0, italic_ - 1);
    } else if (tag == "/color") {
        colorDepth_ = std::max(0, colorDepth_ - 1);
    } else if (tag == "/size") {
        sizeDepth_ = std::max(0, sizeDepth_ - 1);
    } else if (value("color=", v)) {
        std::optional<Color> c = parseColor(v);
        if (!c) return false;
        // Nesting deeper than the stack is counted but keeps the deepest colour it holds.
        if (colorDepth_ < kDepth) colors_[colorDepth_] = *c;
        ++colorDepth_;
    } else if (value("size=", v)) {
        float s = 0;
        // The number must fill the whole value, so "40px" is refused. Writing !(s > 0) also
        // refuses NaN.
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
        if (ec != std::errc() || end != v.data() + v.size() || !(s > 0) || !std::isfinite(s))
            return false;
        if (sizeDepth_ < kDepth) sizes_[sizeDepth_] = s;
        ++sizeDepth_;
    } else {
        return false;
    }
    pos_ = close + 1;
    return true;
}

}  // namespace platform
