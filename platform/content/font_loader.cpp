/*
 * Turns a baked PNG and its JSON glyph table into a Font and an atlas Texture held in Assets. Both
 * public loaders end in one shared routine, which decodes the image, checks the table against it
 * and only then writes to the assets. A failure at any step therefore leaves the stored font and
 * texture as they were, puts the reason in DataIssues and gives the caller null.
 */
#include "platform/content/font_loader.h"

#include <stb_image.h>

#include <vector>

#include "platform/data.h"
#include "platform/sprite.h"

namespace platform {

namespace {

const Font* load(std::span<const uint8_t> png, std::string_view text, Assets& assets,
                 DataIssues& issues, const std::string& name, const std::string& pngWhere,
                 const std::string& jsonWhere) {
    if (png.empty()) {
        issues.error(pngWhere, "is empty");
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // The last argument asks stb_image for one grey channel whatever the PNG holds, so `pixels`
    // has exactly w * h bytes.
    stbi_uc* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &channels, 1);
    if (!pixels) {
        issues.error(pngWhere, std::string("cannot be decoded: ") + stbi_failure_reason());
        return nullptr;
    }
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int k = 0; k < 4; ++k) rgba[i * 4 + k] = pixels[i];
    stbi_image_free(pixels);

    auto doc = parseJson(text, jsonWhere, issues);
    if (!doc) return nullptr;
    if (doc->is_object() && doc->contains("atlasSize")) {
        const auto& s = (*doc)["atlasSize"];
        // Compared as doubles, so a size such as 512.5 cannot be cut down to a match. An atlasSize
        // of any other form is not judged here and goes on to Font::loadFromJson.
        if (s.is_array() && s.size() == 2 && s[0].is_number() && s[1].is_number() &&
            (s[0].get<double>() != w || s[1].get<double>() != h)) {
            issues.error(jsonWhere + ".atlasSize", "does not match the " + std::to_string(w) + "x" +
                                                       std::to_string(h) + " image " + pngWhere);
            return nullptr;
        }
    }

    // The texture goes in first so the font can point at its final address.
    const std::string textureName = "font-" + name;
    Texture* atlas = assets.get<Texture>(textureName);
    Texture loaded;
    loaded.name = textureName;
    // A replaced atlas keeps its id and moves to the next version: the same texture with new
    // pixels, not a second one.
    loaded.id = atlas ? atlas->id : Texture::nextId();
    loaded.width = w;
    loaded.height = h;
    loaded.rgba = std::move(rgba);
    loaded.sdf = true;
    loaded.version = atlas ? atlas->version + 1 : 1;

    // Read the table against a stand-in first: a broken table must not touch a working font.
    std::optional<Font> font = Font::loadFromJson(*doc, &loaded, issues, jsonWhere);
    if (!font) return nullptr;
    if (atlas)
        *atlas = std::move(loaded);
    else
        atlas = &assets.add<Texture>(textureName, std::move(loaded));
    // The font was read against the local `loaded`, which is gone after this call, so it must
    // point at the stored texture before it is stored itself.
    font->atlas = atlas;

    if (Font* existing = assets.get<Font>(name)) {
        *existing = std::move(*font);
        return existing;
    }
    return &assets.add<Font>(name, std::move(*font));
}

bool readFile(const std::string& path, std::vector<uint8_t>& out, DataIssues& issues) {
    if (!readWholeFile(path, out)) {
        issues.error(path, "cannot be read");
        return false;
    }
    return true;
}

}  // namespace

const Font* loadBakedFont(const std::string& pngPath, const std::string& jsonPath, Assets& assets,
                          DataIssues& issues, const std::string& name) {
    std::vector<uint8_t> png, json;
    bool ok = readFile(pngPath, png, issues);
    // readFile stands first so that the table is tried even when the image failed, and one run
    // reports both faults.
    ok = readFile(jsonPath, json, issues) && ok;
    if (!ok) return nullptr;
    // The view borrows the bytes of `json`, which outlives the call below. The length is passed
    // along, so no closing zero is needed.
    std::string_view text(reinterpret_cast<const char*>(json.data()), json.size());
    return load(png, text, assets, issues, name, pngPath, jsonPath);
}

const Font* loadBakedFontFromMemory(std::span<const uint8_t> png, std::string_view json,
                                    Assets& assets, DataIssues& issues, const std::string& name,
                                    const std::string& where) {
    return load(png, json, assets, issues, name, where + " (image)", where);
}

}  // namespace platform
