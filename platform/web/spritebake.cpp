// Draws the game's sprite atlas at build time, so the page loads it instead of drawing it:
//   ringshot_spritebake <data.json> <resolution scale> <out path, without extension>
// Reads the file's "Sprites" section of recipes (see platform/content/raster.h).
#include <cstdio>
#include <string>

#include "platform/content/raster.h"
#include "platform/data.h"
#include "platform/web/sprite_bake.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ringshot_spritebake <data.json> <scale> <out>\n");
        return 2;
    }
    platform::DataIssues issues;
    auto doc = platform::loadJsonFile(argv[1], issues);
    if (!doc || !doc->is_object() || !doc->contains("Sprites")) {
        std::fprintf(stderr, "ringshot_spritebake: %s: no \"Sprites\" section\n", argv[1]);
        return 1;
    }
    platform::RasterOptions options;
    options.resolutionScale = std::stof(argv[2]);
    platform::Assets assets;
    const bool ok =
        platform::rasterizeSprites((*doc)["Sprites"], assets, issues, "Sprites", options);
    for (const auto& w : issues.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    for (const auto& e : issues.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
    if (!ok) return 1;
    std::string error;
    if (!platform::writeBakedSprites(assets, options.atlasName, argv[3], error)) {
        std::fprintf(stderr, "ringshot_spritebake: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
