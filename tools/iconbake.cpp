// Draws the web page's icons with the sprite rasteriser, at build time:
//   ringshot_iconbake <icons.json> <out-folder>
// The file holds a "Sprites" section of recipes and an "Icons" list of
// {"sprite": name, "size": pixels, "file": name.png}; each icon is its sprite drawn at exactly
// that many pixels square (the recipe's size must be square).
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/content/raster.h"
#include "platform/data.h"
#include "platform/sprite.h"

namespace {

// Returns 1 so that main can print the message and end with a failing exit status in one
// statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "ringshot_iconbake: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: ringshot_iconbake <icons.json> <out-folder>");
    platform::DataIssues issues;
    auto doc = platform::loadJsonFile(argv[1], issues);
    if (!doc)
        return fail(issues.errors.empty() ? "cannot read " + std::string(argv[1])
                                          : issues.errors[0]);
    if (!doc->is_object() || !doc->contains("Sprites") || !doc->contains("Icons") ||
        !(*doc)["Icons"].is_array())
        return fail(std::string(argv[1]) + ": expected \"Sprites\" and an \"Icons\" list");
    const nlohmann::json& recipes = (*doc)["Sprites"];

    int index = 0;
    for (const nlohmann::json& icon : (*doc)["Icons"]) {
        // The index rises before any check, so each message names the zero-based place of the
        // entry it is about.
        const std::string where = std::string(argv[1]) + ": Icons[" + std::to_string(index++) + "]";
        if (!icon.is_object() || !icon.contains("sprite") || !icon["sprite"].is_string() ||
            !icon.contains("size") || !icon["size"].is_number_integer() || !icon.contains("file") ||
            !icon["file"].is_string())
            return fail(where + ": expected {\"sprite\": name, \"size\": pixels, \"file\": name}");
        const std::string name = icon["sprite"].get<std::string>();
        const int size = icon["size"].get<int>();
        // The upper bound stays under the 4096 atlas limit set below and keeps the pixel buffer to
        // 2048 * 2048 * 4 bytes, 16 MiB.
        if (size < 16 || size > 2048) return fail(where + ": size must be 16..2048");
        if (!recipes.contains(name)) return fail(where + ": no recipe named \"" + name + "\"");
        const nlohmann::json& recipe = recipes[name];
        const nlohmann::json* rsize =
            recipe.is_object() && recipe.contains("size") ? &recipe["size"] : nullptr;
        // The order matters: the array's length is known before its elements are read, and the
        // first is known to be a number before it is converted. Comparing the two also rejects a
        // second element that is no number, and the test for above zero protects the division
        // below.
        if (!rsize || !rsize->is_array() || rsize->size() != 2 || !(*rsize)[0].is_number() ||
            (*rsize)[0] != (*rsize)[1] || (*rsize)[0].get<double>() <= 0)
            return fail(where + ": the recipe \"" + name + "\" needs a square \"size\"");

        // One sprite per atlas, drawn at the icon's size.
        platform::Assets assets;
        platform::DataIssues rasterIssues;
        platform::RasterOptions options;
        // A recipe of 128 units asked for at 32 pixels gets a scale of 0.25.
        options.resolutionScale = static_cast<float>(size / (*rsize)[0].get<double>());
        options.maxAtlasSize = 4096;
        // The recipe keeps its name as the key of this one-entry section, since the sprite is
        // looked up under that name afterwards.
        nlohmann::json one = nlohmann::json::object();
        one[name] = recipe;
        const bool ok = platform::rasterizeSprites(one, assets, rasterIssues, "Sprites", options);
        for (const auto& w : rasterIssues.warnings)
            std::fprintf(stderr, "warning: %s\n", w.c_str());
        if (!ok) return fail(rasterIssues.errors.empty() ? where : rasterIssues.errors[0]);
        const platform::Sprite* sprite = assets.get<platform::Sprite>(name);
        if (!sprite || !sprite->texture) return fail(where + ": nothing was drawn");
        const platform::Texture& atlas = *sprite->texture;

        // The sprite's square out of the atlas, back to straight alpha for PNG.
        const int x0 = static_cast<int>(std::lround(sprite->uv.x * atlas.width));
        // The uv corner is a fraction of the atlas. Rounding matters: a product of 0.9999 must
        // become pixel 1, where a plain cast would give 0.
        const int y0 = static_cast<int>(std::lround(sprite->uv.y * atlas.height));
        std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The clamps repeat the last column or row if the square reaches past the atlas,
                // instead of reading outside its pixels.
                const int sx = std::clamp(x0 + x, 0, atlas.width - 1);
                const int sy = std::clamp(y0 + y, 0, atlas.height - 1);
                const uint8_t* p = &atlas.rgba[(static_cast<size_t>(sy) * atlas.width + sx) * 4];
                uint8_t* d = &pixels[(static_cast<size_t>(y) * size + x) * 4];
                // Dividing by alpha undoes the premultiplied colour: a channel of 60 at alpha 100
                // becomes 0.6, stored as 153. Alpha 0 has no colour to recover and gives black,
                // and the clamp holds a colour larger than its alpha at 255.
                const float a = p[3] / 255.0f;
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<uint8_t>(std::lround(
                        std::clamp(a > 0 ? p[k] / 255.0f / a : 0.0f, 0.0f, 1.0f) * 255));
                d[3] = p[3];
            }
        const std::string file = std::string(argv[2]) + "/" + icon["file"].get<std::string>();
        // The folder must exist already. Icons written before a failure stay on disk.
        if (!stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4))
            return fail(file + ": cannot be written");
    }
    return 0;
}
