#pragma once
// The font baked at build time by tools/fontbake: a grey distance-field PNG and its glyph table
// (the JSON that Font::loadFromJson reads).
//
// The atlas holds one distance per pixel, copied into all four channels of the Texture: 128 is
// the glyph's edge, higher inside, and the full 0..255 spans distanceRange atlas pixels either
// side of the edge (one atlas pixel is 0.5 / distanceRange of the 0..1 range).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/assets.h"
#include "platform/data.h"
#include "platform/font.h"

namespace platform {

// Loads the two files and stores the Font under `name` and its atlas Texture under
// "font-<name>". An existing font or texture of that name is updated in place, so pointers to
// it stay valid. Returns the stored font, or null after reporting what went wrong.
const Font* loadBakedFont(const std::string& pngPath, const std::string& jsonPath, Assets& assets,
                          DataIssues& issues, const std::string& name = "main");

// The same from bytes already in memory; `where` names them in messages.
const Font* loadBakedFontFromMemory(std::span<const uint8_t> png, std::string_view json,
                                    Assets& assets, DataIssues& issues,
                                    const std::string& name = "main",
                                    const std::string& where = "font");

}  // namespace platform
