/*
 * Stores an atlas already in memory as a pair of files, raw RGBA bytes and a JSON table, and later
 * restores the texture and its sprites from them. The writer picks the sprites that point at the
 * named atlas; the loader compares the table with the recipes' names before it touches any asset,
 * so when it returns false the assets are as they were. The raw file has no header, so the two
 * files belong together: the table alone gives the width and height of the pixels.
 */
#include "platform/web/sprite_bake.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/sprite.h"

namespace platform {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The handle closes the file when it goes out of scope. A failed fopen gives an empty handle, for
// which fclose is not called, so callers only need to test it.
File open(const std::string& path, const char* mode) {
    return File(std::fopen(path.c_str(), mode), &std::fclose);
}

// Finds the length by seeking to the end, then rewinds and reads it all in one call. An empty file
// succeeds with an empty vector; a short read returns false.
bool readAll(const std::string& path, std::vector<uint8_t>& out) {
    File f = open(path, "rb");
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    out.resize(static_cast<size_t>(size));
    return std::fread(out.data(), 1, out.size(), f.get()) == out.size();
}

}  // namespace

bool writeBakedSprites(const Assets& assets, const std::string& atlasName, const std::string& path,
                       std::string& error) {
    const Texture* atlas = assets.get<Texture>(atlasName);
    // The pixel count must match the dimensions, since the loader applies the same test: 512 by
    // 256 needs 524288 bytes.
    if (!atlas || atlas->rgba.size() != static_cast<size_t>(atlas->width) * atlas->height * 4) {
        error = "no atlas \"" + atlasName + "\" with pixels";
        return false;
    }
    nlohmann::json table = {{"width", atlas->width}, {"height", atlas->height}};
    // Created before the loop so that an atlas without sprites still gets an empty object, as the
    // loader insists on one.
    nlohmann::json& sprites = table["sprites"] = nlohmann::json::object();
    if (const auto* all = assets.all<Sprite>())
        for (const auto& [name, held] : *all) {
            // The cast is not checked at run time; it relies on all<Sprite>() listing nothing but
            // sprites.
            const auto& s = *static_cast<const Sprite*>(held.get());
            // Compares addresses, not names. A sprite on another texture has uv values that mean
            // nothing in this atlas.
            if (s.texture != atlas) continue;
            sprites[name] = {{"uv", {s.uv.x, s.uv.y, s.uv.w, s.uv.h}},
                             {"size", {s.sizePixels.x, s.sizePixels.y}},
                             {"pixelsPerUnit", s.pixelsPerUnit},
                             {"pivot", {s.pivot.x, s.pivot.y}}};
        }
    const std::string text = table.dump();
    // Binary mode matters for the pixels: text mode on Windows would add a byte at each value 10
    // and break the size test on loading.
    File pixels = open(path + ".rgba", "wb"), json = open(path + ".json", "wb");
    if (!pixels || !json ||
        std::fwrite(atlas->rgba.data(), 1, atlas->rgba.size(), pixels.get()) !=
            atlas->rgba.size() ||
        std::fwrite(text.data(), 1, text.size(), json.get()) != text.size()) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

bool loadBakedSprites(const std::string& path, const nlohmann::json& recipes,
                      const std::string& atlasName, Assets& assets, std::string& why) {
    std::vector<uint8_t> text, rgba;
    if (!readAll(path + ".json", text) || !readAll(path + ".rgba", rgba)) {
        why = path + ": not there";
        return false;
    }
    const nlohmann::json table = nlohmann::json::parse(text, nullptr, false);
    const nlohmann::json* sprites =
        table.is_object() && table.contains("sprites") ? &table["sprites"] : nullptr;
    const int w = table.value("width", 0), h = table.value("height", 0);
    if (!sprites || !sprites->is_object() || w <= 0 || h <= 0 ||
        rgba.size() != static_cast<size_t>(w) * h * 4) {
        why = path + ": not a baked atlas";
        return false;
    }
    // Equal counts here, together with finding each recipe's name below, prove that both sets of
    // names are the same. Recipes a, b, c against a table of a, b, d pass the count and fail at c.
    // The contents of the recipes are not compared.
    if (!recipes.is_object() || recipes.size() != sprites->size()) {
        why = path + ": made from other sprites";
        return false;
    }
    // Goes through the whole table before the first asset is changed, and checks the array lengths
    // that the loop at the end relies on when it indexes.
    for (auto it = recipes.begin(); it != recipes.end(); ++it) {
        const auto found = sprites->find(it.key());
        if (found == sprites->end() || !found->is_object() || !(*found)["uv"].is_array() ||
            (*found)["uv"].size() != 4 || !(*found)["size"].is_array() ||
            (*found)["size"].size() != 2 || !(*found)["pivot"].is_array() ||
            (*found)["pivot"].size() != 2 || !(*found)["pixelsPerUnit"].is_number()) {
            why = path + ": made from other sprites";
            return false;
        }
    }

    // An existing texture is refilled in place, so sprites that already point at it stay valid.
    Texture* atlas = assets.get<Texture>(atlasName);
    if (!atlas) atlas = &assets.add<Texture>(atlasName, Texture{});
    atlas->name = atlasName;
    // A texture that has an id keeps it across loads; the version below goes up each time its
    // pixels are replaced.
    if (atlas->id == 0) atlas->id = Texture::nextId();
    atlas->width = w;
    atlas->height = h;
    atlas->rgba = std::move(rgba);
    atlas->version++;
    for (auto it = sprites->begin(); it != sprites->end(); ++it) {
        const nlohmann::json& s = *it;
        // Sprites are reused by name in the same way, and sprites the table does not list are left
        // alone.
        Sprite* sprite = assets.get<Sprite>(it.key());
        if (!sprite) sprite = &assets.add<Sprite>(it.key(), Sprite{});
        sprite->name = it.key();
        // The atlas pointer is held while sprites are being added, so Assets must not move a
        // stored texture.
        sprite->texture = atlas;
        // The order x, y, width, height is the one writeBakedSprites uses; change both together.
        sprite->uv = {s["uv"][0].get<float>(), s["uv"][1].get<float>(), s["uv"][2].get<float>(),
                      s["uv"][3].get<float>()};
        sprite->sizePixels = {s["size"][0].get<float>(), s["size"][1].get<float>()};
        sprite->pixelsPerUnit = s["pixelsPerUnit"].get<float>();
        sprite->pivot = {s["pivot"][0].get<float>(), s["pivot"][1].get<float>()};
    }
    return true;
}

}  // namespace platform
