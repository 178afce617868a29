// Bakes a TrueType font into a signed-distance atlas (a grey PNG) and the glyph table that
// platform::Font::loadFromJson reads. Run by the build:
//   fontbake <font.ttf> <out.png> <out.json> [--size 48] [--spread 6] [--atlas 512] [--coarse]
// --coarse keeps the distance exact only near the edge (for an atlas that is downloaded: the
// coarse far field compresses better, and only text drawn small reads it, where half a pixel is
// far below a screen pixel).
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/content/raster.h"

namespace {

// ASCII, the multiplication sign for score multipliers, and the accented letters of the
// languages the game's texts are likely to be translated into first.
std::vector<uint32_t> wantedCodepoints() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c <= 126; ++c) cps.push_back(c);
    const char* extra = "×ÇÖÜçöüĞğİıŞşÄäßÉÈÊéèêàâáíóúñ";
    for (size_t i = 0; extra[i];) {
        auto b = static_cast<unsigned char>(extra[i]);
        uint32_t cp;
        if (b < 0x80) {
            cp = b;
            i += 1;
        } else {  // two-byte sequences only in the list above
            cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(extra[i + 1]) & 0x3Fu);
            i += 2;
        }
        cps.push_back(cp);
    }
    return cps;
}

// Distances more than 1.5 atlas pixels from the edge, rounded to half pixels.
void coarsen(unsigned char* sdf, size_t n, int spread) {
    const double perPixel = 128.0 / spread, near = 1.5 * perPixel, step = 0.5 * perPixel;
    for (size_t i = 0; i < n; ++i) {
        const double d = sdf[i] - 128.0;
        if (std::abs(d) <= near) continue;
        sdf[i] = static_cast<unsigned char>(
            std::clamp(std::lround(128 + std::round(d / step) * step), 0L, 255L));
    }
}

struct Baked {
    uint32_t cp;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    float advance = 0;
    unsigned char* sdf = nullptr;
};

int fail(const std::string& message) {
    std::fprintf(stderr, "fontbake: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return fail(
            "usage: fontbake <font.ttf> <out.png> <out.json> [--size N] [--spread N] "
            "[--atlas N]");
    float size = 48;
    int spread = 6, atlasSize = 512;
    bool coarse = false;
    for (int i = 4; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--coarse")) {
            coarse = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) return fail(std::string(argv[i]) + " needs a value");
        if (!std::strcmp(argv[i], "--size"))
            size = std::stof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--spread"))
            spread = std::stoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--atlas"))
            atlasSize = std::stoi(argv[i + 1]);
        else
            return fail(std::string("unknown option ") + argv[i]);
    }

    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail(std::string(argv[1]) + ": cannot be read");
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset))
        return fail(std::string(argv[1]) + ": not a font stb_truetype can read");

    const float scale = stbtt_ScaleForMappingEmToPixels(&info, size);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);

    std::vector<Baked> glyphs;
    for (uint32_t cp : wantedCodepoints()) {
        if (stbtt_FindGlyphIndex(&info, int(cp)) == 0) {
            if (cp == 0xD7) return fail("the font has no multiplication sign");
            std::fprintf(stderr, "fontbake: warning: no glyph for U+%04X\n", cp);
            continue;
        }
        Baked g{cp};
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&info, int(cp), &adv, &lsb);
        g.advance = adv * scale;
        // 128 on the edge, 0..255 across `spread` pixels either side.
        g.sdf = stbtt_GetCodepointSDF(&info, scale, int(cp), spread, 128, 128.0f / spread, &g.w,
                                      &g.h, &g.xoff, &g.yoff);
        if (!g.sdf) g.w = g.h = g.xoff = g.yoff = 0;  // blank glyphs: an advance only
        if (g.sdf && coarse) coarsen(g.sdf, size_t(g.w) * g.h, spread);
        glyphs.push_back(g);
    }

    std::vector<platform::PackRect> boxes(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) boxes[i] = {glyphs[i].w, glyphs[i].h};
    int used = platform::packShelves(boxes, atlasSize, atlasSize, 1);
    if (used < 0)
        return fail("the glyphs do not fit in a " + std::to_string(atlasSize) + "x" +
                    std::to_string(atlasSize) + " atlas");

    auto rounded = [](float v) { return std::round(double(v) * 100) / 100; };
    std::vector<unsigned char> atlas(size_t(atlasSize) * atlasSize, 0);
    nlohmann::json table = nlohmann::json::array();
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Baked& g = glyphs[i];
        int x = std::max(0, boxes[i].x), y = std::max(0, boxes[i].y);
        for (int r = 0; r < g.h; ++r)
            std::memcpy(&atlas[size_t(y + r) * atlasSize + x], g.sdf + size_t(r) * g.w, g.w);
        table.push_back({{"id", g.cp},
                         {"x", x},
                         {"y", y},
                         {"w", g.w},
                         {"h", g.h},
                         {"xoff", g.xoff},
                         {"yoff", -g.yoff},
                         {"advance", rounded(g.advance)}});
        if (g.sdf) stbtt_FreeSDF(g.sdf, nullptr);
    }

    // The file's name without folder and extension, e.g. "Comfortaa-Bold".
    std::string fontName = argv[1];
    fontName = fontName.substr(fontName.find_last_of('/') + 1);
    fontName = fontName.substr(0, fontName.find_last_of('.'));
    nlohmann::json doc = {
        {"name", fontName},
        {"size", size},
        {"lineHeight", rounded((ascent - descent + lineGap) * scale)},
        {"ascent", rounded(ascent * scale)},
        {"descent", rounded(-descent * scale)},
        {"distanceRange", spread},
        {"atlasSize", {atlasSize, atlasSize}},
        {"glyphs", table},
    };

    if (!stbi_write_png(argv[2], atlasSize, atlasSize, 1, atlas.data(), atlasSize))
        return fail(std::string(argv[2]) + ": cannot be written");
    std::ofstream out(argv[3], std::ios::binary);
    // One glyph a line: small, and readable in a diff.
    out << "{\n";
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "glyphs") continue;
        out << "  \"" << it.key() << "\": " << it.value().dump() << ",\n";
    }
    out << "  \"glyphs\": [\n";
    for (size_t i = 0; i < table.size(); ++i)
        out << "    " << table[i].dump() << (i + 1 < table.size() ? ",\n" : "\n");
    out << "  ]\n}\n";
    if (!out) return fail(std::string(argv[3]) + ": cannot be written");
    std::printf("fontbake: %zu glyphs at %g px, %dx%d atlas, %d rows used\n", glyphs.size(), size,
                atlasSize, atlasSize, used);
    return 0;
}
