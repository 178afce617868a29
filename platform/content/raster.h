#pragma once
// Sprites drawn by code: short shape recipes (JSON) rasterised with signed distances into one
// atlas texture, at start-up. No files, no threads, so the web build runs the same code.
//
// A recipe, one per sprite name:
//   "ring": {
//     "size": [100, 100],        display size, pixels at pixelsPerUnit
//     "pixelsPerUnit": 100,
//     "pivot": [0.5, 0.5],
//     "raster": [100, 100],      optional: pixels actually drawn, stretched over "size" (a
//                                gradient or a long line needs only a few rows)
//     "shape": [layer, ...]      or a single layer; none: a plain white rectangle
//   }
// Layers are drawn in order. Coordinates are raster pixels from the sprite's centre, y up;
// angles are degrees counter-clockwise from +x. Every layer takes
//   "type", "color" ("#RRGGBB[AA]", white), "mode" ("add" or "cut": erase what lies below),
//   "stroke" (outline of that width instead of a fill), "round" (grow by this much, rounding
//   corners), "feather" (edge softness in pixels, default one atlas pixel), "rotate" (degrees),
//   "repeat" (that many copies turned evenly), both about "pivot" (default the centre),
// and by type:
//   circle   "center", "radius"
//   ring     "center", "inner", "outer"
//   arc      "center", "inner", "outer", "start", "end", "caps" ("round" or "butt")
//   ellipse  "center", "radii" [rx, ry]
//   rect     "center", "size" [w, h], "corner" (corner radius)
//   capsule  "from", "to", "radius"
//   polygon  "points" [[x, y], ...] (filled, any winding)
//   polyline "points", "width", "closed" (round joins and ends)
//   glow     "center", "radius", "falloff" (exponent, 2), "core" (0..1 of the radius kept solid)
//   gradient "top", "bottom" (colours down the whole sprite; "color" is ignored)

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/content/sprite_recipe.h"
#include "platform/data.h"
#include "platform/sprite.h"

namespace platform {

struct RasterOptions {
    float resolutionScale = 1;  // draws this many atlas pixels per recipe pixel
    std::string atlasName = "sprites";
    int maxAtlasSize = 2048;
    int padding = 2;  // between sprites; each sprite's border pixels are copied into it
    // Off: the atlas is only as tall as the sprites need (a multiple of 4 rows), fewer bytes to
    // make and upload where the GPU takes any size without mipmaps (WebGL clamps and filters
    // linearly, as the renderer asks).
    bool powerOfTwo = true;
};

// A box to place; x and y (the upper-left corner, y down) are set by the packer.
struct PackRect {
    int w = 0, h = 0;
    int x = -1, y = -1;
};

// Rasterises every entry of a "Sprites" section into one atlas Texture (stored under
// options.atlasName) and fills the Sprite of each name. Existing sprites and the atlas are
// updated in place, so pointers to them stay valid; a sprite keeps its size in local units
// whatever the resolution scale. Problems are reported under `where`; returns false when there
// were errors (the good parts are still made).
bool rasterizeSprites(const nlohmann::json& spritesSection, Assets& assets, DataIssues& issues,
                      const std::string& where = "Sprites", const RasterOptions& options = {});

// The same in two steps, for a page that draws some sprites late: the recipes of a "Sprites"
// section (appended to `recipes`; false when the section is not an object), then an atlas of
// any of them.
bool readSpriteRecipes(const nlohmann::json& spritesSection, DataIssues& issues,
                       const std::string& where, std::vector<sprite_recipe::Recipe>& recipes);

// An atlas planned: on making, each recipe's Sprite has its size and its place in the atlas
// texture (options.atlasName), which has its size but no pixels until draw() makes them.
class SpriteAtlas {
  public:
    SpriteAtlas(std::vector<sprite_recipe::Recipe> recipes, Assets& assets, DataIssues& issues,
                const RasterOptions& options = {});
    void draw();  // what is left; once drawn, calls do nothing
    // Draws the next sprite; true while some are left. The texture takes a new version once
    // all are drawn.
    bool drawNext();
    bool drawn() const { return drawn_; }
    const Texture& texture() const { return *atlas_; }

  private:
    std::vector<sprite_recipe::Recipe> recipes_;
    std::vector<PackRect> boxes_;
    Texture* atlas_ = nullptr;
    int padding_;
    size_t next_ = 0;
    std::vector<float> row_;
    bool drawn_ = false;
};

// Shelf packing, tallest first, into a strip `width` pixels wide with at least `padding` pixels
// between boxes. Returns the height used, or -1 when a box is wider than the strip or the boxes
// need more than maxHeight.
int packShelves(std::span<PackRect> rects, int width, int maxHeight, int padding);

// The smallest atlas (each side up to maxSize; a power of two wide, and tall unless powerOfTwo is
// off) the boxes fit in, packed; false when they do not fit.
bool packAtlas(std::span<PackRect> rects, int maxSize, int padding, int& width, int& height,
               bool powerOfTwo = true);

}  // namespace platform
