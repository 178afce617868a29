// Rasterises sprite recipes into an atlas PNG, to look at them and to time the start-up cost:
//   spritebake <recipes.json> <out.png> [--scale S] [--over #RRGGBB] [--runs N]
//              [--sheet <sheet.png>] [--cell N]
// The file is a "Sprites" section, or a document holding one. --over flattens the atlas onto a
// colour, so white sprites show in an image viewer. --sheet also draws every sprite, in file
// order, fitted into an N-pixel cell (150 by default: a button on a phone) over that colour.
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/content/raster.h"
#include "platform/data.h"
#include "platform/sprite.h"

namespace {

// Bilinear sample of the premultiplied atlas at texel coordinates (u, v).
void sample(const platform::Texture& t, float u, float v, float out[4]) {
    // Texel centres lie at half coordinates, so the shift makes them whole: u = 3.5 becomes 3 with
    // fx = 0 and reads texel 3 alone, while u = 4 becomes 3.5 and mixes texels 3 and 4 equally.
    u -= 0.5f, v -= 0.5f;
    int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    float fx = u - x0, fy = v - y0;
    for (int k = 0; k < 4; ++k) out[k] = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // Clamping repeats the border texel beyond the atlas edge, so the four weights still
            // sum to 1 and no index leaves the pixel array.
            int x = std::clamp(x0 + i, 0, t.width - 1), y = std::clamp(y0 + j, 0, t.height - 1);
            float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const uint8_t* p = &t.rgba[(size_t(y) * t.width + x) * 4];
            for (int k = 0; k < 4; ++k) out[k] += w * p[k] / 255.0f;
        }
}

// Lays the sprites out in rows of up to eight cells, reading their pixels from `atlas` through
// each sprite's uv rectangle. Returns false only when the PNG can't be written.
bool writeSheet(const nlohmann::json& section, const platform::Assets& assets,
                const platform::Texture& atlas, platform::Color bg, int cell,
                const std::string& path) {
    const int count = int(section.size());
    const int columns = std::clamp(count, 1, 8);
    // Rounds up, so 17 sprites in 8 columns take (17 + 7) / 8 = 3 rows. An empty section gives 0
    // rows, and H then falls back to one blank cell.
    const int rows = (count + columns - 1) / columns;
    const int W = columns * cell, H = std::max(1, rows) * cell;
    std::vector<uint8_t> img(size_t(W) * H * 3);
    for (size_t i = 0; i < img.size(); i += 3) {
        img[i] = uint8_t(bg.r * 255), img[i + 1] = uint8_t(bg.g * 255),
        img[i + 2] = uint8_t(bg.b * 255);
    }
    int index = 0;
    // `index` advances in the loop header, so a sprite skipped below leaves its cell blank and the
    // later ones keep their places.
    for (auto it = section.begin(); it != section.end(); ++it, ++index) {
        const platform::Sprite* s = assets.get<platform::Sprite>(it.key());
        if (!s || !s->texture) continue;
        // Fit the sprite's display size into the cell, leaving a margin.
        float box = cell * 0.85f;
        // The smaller ratio keeps the proportions: in a 150 cell the box is 127.5, so a 200x100
        // sprite gets k = 0.6375 and is drawn 127x63. The minimum of 1 keeps a very thin sprite
        // visible.
        float k = std::min(box / s->sizePixels.x, box / s->sizePixels.y);
        int w = std::max(1, int(s->sizePixels.x * k)), h = std::max(1, int(s->sizePixels.y * k));
        int ox = (index % columns) * cell + (cell - w) / 2;
        int oy = (index / columns) * cell + (cell - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Takes the centre of the output pixel as a fraction of the sprite, maps it into
                // the uv rectangle, then scales to the texel coordinates that sample() expects.
                float u = (s->uv.x + (x + 0.5f) / w * s->uv.w) * atlas.width;
                float v = (s->uv.y + (y + 0.5f) / h * s->uv.h) * atlas.height;
                float c[4];
                sample(atlas, u, v, c);
                uint8_t* d = &img[(size_t(oy + y) * W + ox + x) * 3];
                // The colour is already multiplied by its alpha, so only the background is
                // weighted: half-transparent white (0.5, alpha 0.5) over 51 gives 0.5 + 0.2 * 0.5
                // = 0.6, stored as 153.
                for (int ch = 0; ch < 3; ++ch)
                    d[ch] = uint8_t(std::lround(
                        std::clamp(c[ch] + d[ch] / 255.0f * (1 - c[3]), 0.0f, 1.0f) * 255));
            }
    }
    if (!stbi_write_png(path.c_str(), W, H, 3, img.data(), W * 3)) {
        std::fprintf(stderr, "spritebake: %s: cannot be written\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: spritebake <recipes.json> <out.png> [--scale S] [--over #RRGGBB] "
                     "[--runs N]\n");
        return 1;
    }
    platform::RasterOptions options;
    // Left unset, the atlas PNG keeps its transparency and the sheet uses its own default
    // background.
    std::optional<platform::Color> over;
    int runs = 20;
    std::string sheetPath;
    int cell = 150;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--scale")) {
            options.resolutionScale = std::stof(argv[i + 1]);
        } else if (!std::strcmp(argv[i], "--over")) {
            over = platform::parseColor(argv[i + 1]);
            if (!over) {
                std::fprintf(stderr, "spritebake: --over expects #RRGGBB\n");
                return 1;
            }
        } else if (!std::strcmp(argv[i], "--sheet")) {
            sheetPath = argv[i + 1];
        } else if (!std::strcmp(argv[i], "--cell")) {
            cell = std::max(8, std::stoi(argv[i + 1]));
        } else if (!std::strcmp(argv[i], "--runs")) {
            // At least one run is needed, since the last one supplies the atlas that is written
            // out.
            runs = std::max(1, std::stoi(argv[i + 1]));
        } else {
            std::fprintf(stderr, "spritebake: unknown option %s\n", argv[i]);
            return 1;
        }
    }

    platform::DataIssues issues;
    auto doc = platform::loadJsonFile(argv[1], issues);
    bool ok = false;
    platform::Assets assets;
    double best = 1e9, first = 0;
    if (doc) {
        const nlohmann::json& section =
            doc->is_object() && doc->contains("Sprites") ? (*doc)["Sprites"] : *doc;
        // A fresh store each run, as at start-up (the atlas memory is new each time).
        for (int run = 0; run < runs; ++run) {
            platform::Assets fresh;
            platform::DataIssues runIssues;
            // Only the rasterising is timed; reading the JSON and creating the store stay outside
            // the clock.
            auto t0 = std::chrono::steady_clock::now();
            ok = platform::rasterizeSprites(section, fresh, runIssues, "Sprites", options);
            auto t1 = std::chrono::steady_clock::now();
            double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
            best = std::min(best, ms);
            if (run == 0) first = ms;
            // The recipes are the same in each run, so one run's messages are kept and nothing is
            // printed once per repeat.
            if (run == 0) issues = runIssues;
            // The last run's store outlives the loop; the atlas and sprite pointers used below
            // point into it.
            if (run + 1 == runs) assets = std::move(fresh);
        }
    }
    // Printed before the atlas check, so the reasons are shown even when there is nothing to
    // write.
    for (const auto& e : issues.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
    for (const auto& w : issues.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    const platform::Texture* atlas = assets.get<platform::Texture>(options.atlasName);
    // Also covers a document that failed to load, because the store is filled only inside `if
    // (doc)`. Past this point `doc` can be dereferenced.
    if (!atlas) return 1;

    // Premultiplied pixels back to straight alpha (or flattened), which is what PNG holds.
    std::vector<uint8_t> out(atlas->rgba.size());
    for (size_t i = 0; i < atlas->rgba.size(); i += 4) {
        const uint8_t* p = &atlas->rgba[i];
        float a = p[3] / 255.0f;
        for (int k = 0; k < 3; ++k) {
            float c = p[k] / 255.0f;
            // Without a background the colour is divided by alpha: 64 at alpha 128 becomes 0.5,
            // stored as 128. Zero alpha gives black instead of a division by zero. Indexing from
            // `r` relies on Color holding r, g and b side by side in that order.
            float v = over ? c + (&over->r)[k] * (1 - a) : (a > 0 ? c / a : 0);
            out[i + k] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
        out[i + 3] = over ? 255 : p[3];
    }
    if (!stbi_write_png(argv[2], atlas->width, atlas->height, 4, out.data(), atlas->width * 4)) {
        std::fprintf(stderr, "spritebake: %s: cannot be written\n", argv[2]);
        return 1;
    }
    if (!sheetPath.empty()) {
        const nlohmann::json& section =
            doc->is_object() && doc->contains("Sprites") ? (*doc)["Sprites"] : *doc;
        // Passes the premultiplied atlas, not the converted `out`, because the sheet does its own
        // blending.
        if (!writeSheet(section, assets, *atlas,
                        over.value_or(platform::Color{0.2f, 0.22f, 0.4f, 1}), cell, sheetPath))
            return 1;
    }
    const auto* sprites = assets.all<platform::Sprite>();
    std::printf(
        "spritebake: %zu sprites, %dx%d atlas (%zu bytes), first run %.2f ms, best of %d "
        "%.2f ms\n",
        sprites ? sprites->size() : size_t(0), atlas->width, atlas->height, atlas->rgba.size(),
        first, runs, best);
    // The images are written even if the rasteriser reported failure, so a partial result can be
    // looked at, but the exit code still tells the caller.
    return ok ? 0 : 1;
}
