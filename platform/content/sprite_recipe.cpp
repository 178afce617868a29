#include "platform/content/sprite_recipe.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "platform/data_fields.h"

namespace platform::sprite_recipe {

namespace {

using F = Field<Layer>;
using RecipeField = Field<Recipe>;

bool missing(const DataNode& n, std::string_view key) {
    n.issues().error(n.child(key).path(), "missing");
    return false;
}
bool positive(const DataNode& n, std::string_view key, float v) {
    if (v > 0) return true;
    n.issues().error(n.child(key).path(), "must be greater than 0");
    return false;
}
// Both components above 0.
bool positive(const DataNode& n, std::string_view key, Vec2 v) {
    if (v.x > 0 && v.y > 0) return true;
    n.issues().error(n.child(key).path(), "must be greater than 0");
    return false;
}
bool notNegative(const DataNode& n, std::string_view key, float v) {
    if (v >= 0) return true;
    n.issues().error(n.child(key).path(), "must not be negative");
    return false;
}

// The readers of the tables' values with rules of their own.
template <auto M>
bool required(const DataNode& n, const Field<OwnerOf<M>>& f, OwnerOf<M>& out) {
    return n.has(f.key) ? n.read(f.key, out.*M) : missing(n, f.key);
}
template <auto M>
bool requiredPositive(const DataNode& n, const Field<OwnerOf<M>>& f, OwnerOf<M>& out) {
    return required<M>(n, f, out) && positive(n, f.key, out.*M);
}
template <auto M>
bool optionalPositive(const DataNode& n, const Field<OwnerOf<M>>& f, OwnerOf<M>& out) {
    return !n.read(f.key, out.*M) || positive(n, f.key, out.*M);
}
template <auto M>
bool optionalNotNegative(const DataNode& n, const Field<OwnerOf<M>>& f, OwnerOf<M>& out) {
    return !n.read(f.key, out.*M) || notNegative(n, f.key, out.*M);
}

// Two names for a flag: the first is the default.
template <bool Layer::*M, bool FirstIs, const char* First, const char* Second>
bool named(const DataNode& n, const F& f, Layer& L) {
    std::string v = First;
    bool ok = true;
    if (n.read(f.key, v) && v != First && v != Second) {
        n.issues().error(n.child(f.key).path(),
                         std::string("expected \"") + First + "\" or \"" + Second + "\"");
        ok = false;
    }
    L.*M = (v == First) == FirstIs;
    return ok;
}
constexpr char kAdd[] = "add", kCut[] = "cut", kRound[] = "round", kButt[] = "butt";

bool readRepeat(const DataNode& n, const F& f, Layer& L) {
    if (!n.read(f.key, L.repeat) || (L.repeat >= 1 && L.repeat <= 64)) return true;
    n.issues().error(n.child(f.key).path(), "expected 1 to 64 copies");
    return false;
}

template <size_t Minimum>
bool readPoints(const DataNode& n, const F& f, Layer& L) {
    DataNode list = n.child(f.key);
    if (!list.json()) return missing(n, f.key);
    if (!list.expectArray()) return false;
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
        Vec2 p;
        if (list.at(i).get(p))
            L.points.push_back(p);
        else
            ok = false;
    }
    if (ok && L.points.size() < Minimum) {
        n.issues().error(list.path(), "needs at least " + std::to_string(Minimum) + " points");
        ok = false;
    }
    return ok;
}

constexpr std::string_view kInner = "inner";
// Both radii, read together: the outer must be the greater.
bool readRadii(const DataNode& n, const F& f, Layer& L) {
    bool radii = required<&Layer::inner>(n, F{kInner}, L);
    radii = required<&Layer::outer>(n, f, L) && radii;
    if (radii) radii = notNegative(n, kInner, L.inner);
    if (radii && L.outer <= L.inner) {
        n.issues().error(n.child(f.key).path(), "must be greater than inner");
        radii = false;
    }
    return radii;
}

bool readCorner(const DataNode& n, const F& f, Layer& L) {
    bool ok = optionalNotNegative<&Layer::corner>(n, f, L);
    L.corner = std::min(L.corner, 0.5f * std::min(L.size.x, L.size.y));
    return ok;
}

bool readCore(const DataNode& n, const F& f, Layer& L) {
    if (!n.read(f.key, L.core) || (L.core >= 0 && L.core < 1)) return true;
    n.issues().error(n.child(f.key).path(), "expected at least 0 and less than 1");
    return false;
}

constexpr std::string_view kTop = "top";
// Both colours, each required.
bool readColours(const DataNode& n, const F& f, Layer& L) {
    bool t = n.has(kTop) ? n.read(kTop, L.top) : false;
    bool b = n.has(f.key) ? n.read(f.key, L.bottom) : false;
    if (!n.has(kTop)) missing(n, kTop);
    if (!n.has(f.key)) missing(n, f.key);
    return t && b;
}

// The keys of the layers, in groups the types share. Each type's list starts with its type.
constexpr std::string_view kType = "type";
constexpr F kTypeFields[] = {{kType}};
constexpr F kColorFields[] = {{"color", &Layer::color}};
constexpr F kModeFields[] = {{"mode", named<&Layer::cut, false, kAdd, kCut>}};
constexpr F kEdgeFields[] = {
    {"stroke", optionalPositive<&Layer::stroke>},
    {"round", optionalNotNegative<&Layer::round>},
    {"feather", optionalNotNegative<&Layer::feather>},
};
constexpr F kTurnFields[] = {
    {"rotate", &Layer::rotate},
    {"pivot", &Layer::pivot},
    {"repeat", readRepeat},
};
constexpr F kCenterFields[] = {{"center", &Layer::center}};
constexpr F kCircleFields[] = {{"radius", requiredPositive<&Layer::radius>}};
constexpr F kRingFields[] = {{kInner}, {"outer", readRadii}};
constexpr F kArcFields[] = {
    {"start", required<&Layer::start>},
    {"end", required<&Layer::end>},
    {"caps", named<&Layer::roundCaps, true, kRound, kButt>},
};
constexpr F kEllipseFields[] = {{"radii", requiredPositive<&Layer::radii>}};
constexpr F kRectFields[] = {
    {"size", requiredPositive<&Layer::size>},
    {"corner", readCorner},
};
constexpr F kCapsuleFields[] = {
    {"from", required<&Layer::from>},
    {"to", required<&Layer::to>},
    {"radius", requiredPositive<&Layer::radius>},
};
constexpr F kPolygonFields[] = {{"points", readPoints<3>}};
constexpr F kPolylineFields[] = {
    {"points", readPoints<2>},
    {"width", requiredPositive<&Layer::width>},
    {"closed", &Layer::closed},
};
constexpr F kGlowFields[] = {
    {"radius", requiredPositive<&Layer::radius>},
    {"falloff", optionalPositive<&Layer::falloff>},
    {"core", readCore},
};
constexpr F kGradientFields[] = {{kTop}, {"bottom", readColours}};

struct Shape {
    std::string_view name;
    Kind kind;
    Fields<Layer> fields[8];
};
constexpr Shape kShapes[] = {
    {"circle",
     Kind::Circle,
     {kTypeFields, kColorFields, kModeFields, kEdgeFields, kTurnFields, kCenterFields,
      kCircleFields}},
    {"ring",
     Kind::Ring,
     {kTypeFields, kColorFields, kModeFields, kEdgeFields, kTurnFields, kCenterFields,
      kRingFields}},
    {"arc",
     Kind::Arc,
     {kTypeFields, kColorFields, kModeFields, kEdgeFields, kTurnFields, kCenterFields, kRingFields,
      kArcFields}},
    {"ellipse",
     Kind::Ellipse,
     {kTypeFields, kColorFields, kModeFields, kEdgeFields, kTurnFields, kCenterFields,
      kEllipseFields}},
    {"rect",
     Kind::Rect,
     {kTypeFields, kColorFields, kModeFields, kEdgeFields, kTurnFields, kCenterFields,
      kRectFields}},
    {"capsule",
     Kind::Capsule,
     {kTypeFields, kColorFields, kModeFields, kEdgeFields, kTurnFields, kCapsuleFields}},
    {"polygon",
     Kind::Polygon,
     {kTypeFields, kColorFields, kModeFields, kEdgeFields, kTurnFields, kPolygonFields}},
    {"polyline",
     Kind::Polyline,
     {kTypeFields, kColorFields, kModeFields, kEdgeFields, kTurnFields, kPolylineFields}},
    {"glow",
     Kind::Glow,
     {kTypeFields, kColorFields, kModeFields, kTurnFields, kCenterFields, kGlowFields}},
    {"gradient", Kind::Gradient, {kTypeFields, kModeFields, kGradientFields}},
};

std::span<const Fields<Layer>> groups(const Shape& s) {
    size_t n = 0;
    while (n < std::size(s.fields) && !s.fields[n].empty()) ++n;
    return {s.fields, n};
}

std::optional<Layer> readLayer(const DataNode& n) {
    if (!n.expectObject()) return std::nullopt;
    std::string type;
    if (!n.has(kType)) {
        missing(n, kType);
        return std::nullopt;
    }
    if (!n.read(kType, type)) return std::nullopt;
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
        if (type == s.name) shape = &s;
    if (!shape) {
        std::string names;
        for (size_t i = 0; i < std::size(kShapes); ++i)
            names += std::string(i == 0                       ? ""
                                 : i + 1 < std::size(kShapes) ? ", "
                                                              : " or ") +
                     std::string(kShapes[i].name);
        n.issues().error(n.child(kType).path(),
                         "unknown shape \"" + type + "\" (expected " + names + ")");
        return std::nullopt;
    }
    Layer L;
    L.kind = shape->kind;
    if (!readFields(n, groups(*shape), L)) return std::nullopt;
    return L;
}

constexpr std::string_view kShape = "shape";

bool readSize(const DataNode& n, const RecipeField& f, Recipe& r) {
    return !n.read(f.key, r.size) || positive(n, f.key, r.size);
}

bool readRaster(const DataNode& n, const RecipeField& f, Recipe& r) {
    r.plain = !n.child(kShape).json();
    // A plain rectangle stretches from a few pixels without a visible difference.
    r.raster = r.plain ? Vec2{std::min(r.size.x, 8.0f), std::min(r.size.y, 8.0f)} : r.size;
    return !n.read(f.key, r.raster) || positive(n, f.key, r.raster);
}

bool readShape(const DataNode& n, const RecipeField& f, Recipe& r) {
    DataNode shape = n.child(f.key);
    if (shape.isArray()) {
        for (size_t i = 0; i < shape.size(); ++i)
            if (auto layer = readLayer(shape.at(i))) r.layers.push_back(std::move(*layer));
    } else if (shape.isObject()) {
        if (auto layer = readLayer(shape)) r.layers.push_back(std::move(*layer));
    } else if (shape.json()) {
        n.issues().error(shape.path(), "expected a layer or a list of layers");
    }
    return true;  // a bad layer is left out, the sprite still drawn
}

constexpr RecipeField kRecipeFields[] = {
    {"size", readSize},        {"pixelsPerUnit", optionalPositive<&Recipe::pixelsPerUnit>},
    {"pivot", &Recipe::pivot}, {"raster", readRaster},
    {kShape, readShape},
};

}  // namespace

std::optional<Recipe> readRecipe(const DataNode& n, const std::string& name) {
    if (!n.expectObject()) return std::nullopt;
    Recipe r;
    r.name = name;
    r.path = n.path();
    if (!readFields(n, kRecipeFields, r)) {
        // still gets a sprite, without pixels, so the scene has something to hold
        if (r.pixelsPerUnit <= 0) r.pixelsPerUnit = 100;
        if (r.size.x <= 0 || r.size.y <= 0) r.size = {100, 100};
        r.raster = {};
    }
    return r;
}

std::vector<std::string_view> recipeKeys() { return keysOf({Fields<Recipe>(kRecipeFields)}); }

std::vector<ShapeKeys> shapeKeys() {
    std::vector<ShapeKeys> out;
    for (const Shape& s : kShapes) {
        ShapeKeys k{s.name, {}};
        for (const auto& g : groups(s))
            for (const auto& f : g) k.keys.push_back(f.key);
        out.push_back(std::move(k));
    }
    return out;
}

}  // namespace platform::sprite_recipe
