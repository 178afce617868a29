#pragma once
// A sprite recipe of the "Sprites" section read into shape layers: what raster.cpp draws.
// Reading reports every fault under the recipe's path; a layer with an error is left out.

#include <optional>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/math.h"

namespace platform::sprite_recipe {

enum class Kind { Circle, Ring, Arc, Ellipse, Rect, Capsule, Polygon, Polyline, Glow, Gradient };

struct Layer {
    Kind kind = Kind::Circle;
    Color color;
    Color top, bottom;  // gradient
    bool cut = false;
    float stroke = 0, round = 0, feather = 0;
    float rotate = 0;
    int repeat = 1;
    Vec2 pivot;
    Vec2 center, from, to, size, radii;
    float radius = 0, inner = 0, outer = 0, start = 0, end = 360, corner = 0, width = 0;
    float falloff = 2, core = 0;
    bool roundCaps = true, closed = false;
    std::vector<Vec2> points;
};

struct Recipe {
    std::string name;
    std::string path;
    Vec2 size{100, 100};
    Vec2 raster;
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    bool plain = true;  // no shape: solid white
    std::vector<Layer> layers;
};

// Reads the recipe of the sprite `name`; none when the entry is not an object. A recipe with a
// bad size, pixelsPerUnit or raster comes back without pixels to draw (raster 0 x 0), so the
// scene still gets a sprite of that name.
std::optional<Recipe> readRecipe(const DataNode& n, const std::string& name);

}  // namespace platform::sprite_recipe
