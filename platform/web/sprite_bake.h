#pragma once
// The sprite atlas drawn at build time (ringshot_spritebake), so a page need not draw it while
// the player waits: the atlas's premultiplied pixels as they are (the host's compression packs
// them tighter than a PNG, and nothing needs decoding), and a table of the sprites in it.
//
//   <name>.rgba   width * height * 4 bytes, row 0 at the top
//   <name>.json   {"width": w, "height": h, "sprites": {name: {"uv": [x, y, w, h],
//                  "size": [w, h], "pixelsPerUnit": p, "pivot": [x, y]}}}
#include <nlohmann/json.hpp>
#include <string>

#include "platform/assets.h"
#include "platform/data.h"

namespace platform {

// Writes the atlas Texture `atlasName` and every Sprite drawn on it. False when it cannot.
bool writeBakedSprites(const Assets& assets, const std::string& atlasName, const std::string& path,
                       std::string& error);

// Loads a baked atlas into `assets` (Texture `atlasName` and its sprites). Only when it holds
// exactly the sprites named in `recipes` (else the recipes changed since the bake): false
// otherwise, with nothing added; a reason goes to `why`.
bool loadBakedSprites(const std::string& path, const nlohmann::json& recipes,
                      const std::string& atlasName, Assets& assets, std::string& why);

}  // namespace platform
