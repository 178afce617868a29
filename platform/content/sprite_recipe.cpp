/*
 * Turns one sprite's JSON entry into a Recipe of shape layers that are ready to be drawn. Control
 * runs from readRecipe, which handles the sprite's own fields, to readLayer for a shape object,
 * and from there to small helpers that check a single key. Faults go to the DataIssues reached
 * through the node, while the helpers hand back a bool that callers fold into a local ok flag, so
 * one pass can report several faults. A faulty layer is dropped on its own; a faulty size,
 * pixelsPerUnit or raster keeps the recipe but empties its raster.
 */
#include "platform/content/sprite_recipe.h"

#include <algorithm>

namespace platform::sprite_recipe {

namespace {

struct KindName {
    const char* name;
    Kind kind;
};
// A new kind needs a row here, an enum value and a case in readLayer's switch. The names are also
// written out by hand in the unknown shape message there.
constexpr KindName kKinds[] = {
    {"circle", Kind::Circle},     {"ring", Kind::Ring},         {"arc", Kind::Arc},
    {"ellipse", Kind::Ellipse},   {"rect", Kind::Rect},         {"capsule", Kind::Capsule},
    {"polygon", Kind::Polygon},   {"polyline", Kind::Polyline}, {"glow", Kind::Glow},
    {"gradient", Kind::Gradient},
};

// Returns false both for an absent key, reported here under the path the key would have had, and
// for a value that read refuses.
bool required(const DataNode& n, std::string_view key, float& out) {
    if (!n.has(key)) {
        n.issues().error(n.child(key).path(), "missing");
        return false;
    }
    return n.read(key, out);
}
bool required(const DataNode& n, std::string_view key, Vec2& out) {
    if (!n.has(key)) {
        n.issues().error(n.child(key).path(), "missing");
        return false;
    }
    return n.read(key, out);
}
bool positive(const DataNode& n, std::string_view key, float v) {
    if (v > 0) return true;
    n.issues().error(n.child(key).path(), "must be greater than 0");
    return false;
}
// Zero passes, unlike in positive, because 0 is also the default of the fields checked with it.
bool notNegative(const DataNode& n, std::string_view key, float v) {
    if (v >= 0) return true;
    n.issues().error(n.child(key).path(), "must not be negative");
    return false;
}
// The range is checked only after a successful read, so a missing key yields "missing" and not a
// second message about its value.
bool requiredPositive(const DataNode& n, std::string_view key, float& out) {
    return required(n, key, out) && positive(n, key, out);
}
// Both components above 0.
bool requiredPositive(const DataNode& n, std::string_view key, Vec2& out) {
    if (!required(n, key, out)) return false;
    if (out.x > 0 && out.y > 0) return true;
    n.issues().error(n.child(key).path(), "must be greater than 0");
    return false;
}

// Appends the points to out, which the callers pass in empty. One unreadable point fails the whole
// list, but the loop goes on so that later points are looked at too.
bool readPoints(const DataNode& n, size_t minimum, std::vector<Vec2>& out) {
    DataNode list = n.child("points");
    if (!list.json()) {
        n.issues().error(list.path(), "missing");
        return false;
    }
    if (!list.expectArray()) return false;
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
        Vec2 p;
        if (list.at(i).get(p))
            out.push_back(p);
        else
            ok = false;
    }
    // The count is judged only when all points were read. A polygon with 2 good points gets this
    // message; one with 3 points of which one is bad fails without it, since the 2 left over would
    // mislead.
    if (ok && out.size() < minimum) {
        n.issues().error(list.path(), "needs at least " + std::to_string(minimum) + " points");
        ok = false;
    }
    return ok;
}

// Yields a complete layer or none. The type comes first because it decides which other keys are
// needed; without a known one there is nothing further to check.
std::optional<Layer> readLayer(const DataNode& n) {
    if (!n.expectObject()) return std::nullopt;
    DataIssues& issues = n.issues();
    std::string type;
    if (!n.has("type")) {
        issues.error(n.child("type").path(), "missing");
        return std::nullopt;
    }
    if (!n.read("type", type)) return std::nullopt;
    Layer L;
    bool known = false;
    for (const KindName& k : kKinds)
        if (type == k.name) L.kind = k.kind, known = true;
    if (!known) {
        issues.error(n.child("type").path(),
                     "unknown shape \"" + type +
                         "\" (expected circle, ring, arc, ellipse, rect, capsule, polygon, "
                         "polyline, glow or gradient)");
        return std::nullopt;
    }

    // From here on faults clear ok instead of returning. The check stands left of && ok so that it
    // still runs, and reports, after an earlier failure; swapping the operands would hide later
    // faults.
    bool ok = true;
    n.read("color", L.color);
    std::string mode = "add";
    if (n.read("mode", mode) && mode != "add" && mode != "cut") {
        issues.error(n.child("mode").path(), "expected \"add\" or \"cut\"");
        ok = false;
    }
    L.cut = mode == "cut";
    // An explicit stroke of 0 is an error, while leaving the key out keeps the default 0.
    if (n.read("stroke", L.stroke)) ok = positive(n, "stroke", L.stroke) && ok;
    if (n.read("round", L.round)) ok = notNegative(n, "round", L.round) && ok;
    if (n.read("feather", L.feather)) ok = notNegative(n, "feather", L.feather) && ok;
    n.read("rotate", L.rotate);
    n.read("pivot", L.pivot);
    if (n.read("repeat", L.repeat) && (L.repeat < 1 || L.repeat > 64)) {
        issues.error(n.child("repeat").path(), "expected 1 to 64 copies");
        ok = false;
    }
    n.read("center", L.center);

    // The keys shared between kinds were read above whatever the kind is; each case names the keys
    // its kind accepts and reads the rest.
    switch (L.kind) {
        case Kind::Circle:
            n.allowKeys({"type", "color", "mode", "stroke", "round", "feather", "rotate", "pivot",
                         "repeat", "center", "radius"});
            ok = requiredPositive(n, "radius", L.radius) && ok;
            break;
        case Kind::Ring:
        case Kind::Arc: {
            if (L.kind == Kind::Ring)
                n.allowKeys({"type", "color", "mode", "stroke", "round", "feather", "rotate",
                             "pivot", "repeat", "center", "inner", "outer"});
            else
                n.allowKeys({"type", "color", "mode", "stroke", "round", "feather", "rotate",
                             "pivot", "repeat", "center", "inner", "outer", "start", "end",
                             "caps"});
            bool radii = required(n, "inner", L.inner);
            radii = required(n, "outer", L.outer) && radii;
            // The radii are compared only once both were read and inner is not negative, so one
            // mistake gives one message. Equal radii are refused too: inner 10 with outer 10 would
            // leave no band.
            if (radii) radii = notNegative(n, "inner", L.inner);
            if (radii && L.outer <= L.inner) {
                issues.error(n.child("outer").path(), "must be greater than inner");
                radii = false;
            }
            ok = radii && ok;
            if (L.kind == Kind::Arc) {
                ok = required(n, "start", L.start) && ok;
                ok = required(n, "end", L.end) && ok;
                std::string caps = "round";
                if (n.read("caps", caps) && caps != "round" && caps != "butt") {
                    issues.error(n.child("caps").path(), "expected \"round\" or \"butt\"");
                    ok = false;
                }
                L.roundCaps = caps == "round";
            }
            break;
        }
        case Kind::Ellipse:
            n.allowKeys({"type", "color", "mode", "stroke", "round", "feather", "rotate", "pivot",
                         "repeat", "center", "radii"});
            ok = requiredPositive(n, "radii", L.radii) && ok;
            break;
        case Kind::Rect:
            n.allowKeys({"type", "color", "mode", "stroke", "round", "feather", "rotate", "pivot",
                         "repeat", "center", "size", "corner"});
            ok = requiredPositive(n, "size", L.size) && ok;
            if (n.read("corner", L.corner)) ok = notNegative(n, "corner", L.corner) && ok;
            // Caps the corner at half the shorter side: a 40 x 10 rectangle with corner 8 gets 5,
            // which makes its short ends half circles.
            L.corner = std::min(L.corner, 0.5f * std::min(L.size.x, L.size.y));
            break;
        case Kind::Capsule:
            n.allowKeys({"type", "color", "mode", "stroke", "round", "feather", "rotate", "pivot",
                         "repeat", "from", "to", "radius"});
            ok = required(n, "from", L.from) && ok;
            ok = required(n, "to", L.to) && ok;
            ok = requiredPositive(n, "radius", L.radius) && ok;
            break;
        case Kind::Polygon:
            n.allowKeys({"type", "color", "mode", "stroke", "round", "feather", "rotate", "pivot",
                         "repeat", "points"});
            ok = readPoints(n, 3, L.points) && ok;
            break;
        case Kind::Polyline:
            n.allowKeys({"type", "color", "mode", "stroke", "round", "feather", "rotate", "pivot",
                         "repeat", "points", "width", "closed"});
            ok = readPoints(n, 2, L.points) && ok;
            ok = requiredPositive(n, "width", L.width) && ok;
            n.read("closed", L.closed);
            break;
        case Kind::Glow:
            n.allowKeys({"type", "color", "mode", "rotate", "pivot", "repeat", "center", "radius",
                         "falloff", "core"});
            ok = requiredPositive(n, "radius", L.radius) && ok;
            if (n.read("falloff", L.falloff)) ok = positive(n, "falloff", L.falloff) && ok;
            // The range is half open: 0 and 0.9 pass, 1 does not.
            if (n.read("core", L.core) && (L.core < 0 || L.core >= 1)) {
                issues.error(n.child("core").path(), "expected at least 0 and less than 1");
                ok = false;
            }
            break;
        case Kind::Gradient: {
            n.allowKeys({"type", "mode", "top", "bottom"});
            // Both colours are tried before either is reported missing, so a gradient lacking both
            // gets two messages.
            bool t = n.has("top") ? n.read("top", L.top) : false;
            bool b = n.has("bottom") ? n.read("bottom", L.bottom) : false;
            if (!n.has("top")) issues.error(n.child("top").path(), "missing");
            if (!n.has("bottom")) issues.error(n.child("bottom").path(), "missing");
            ok = t && b && ok;
            break;
        }
    }
    // Until this point L may hold rejected or half-read values, such as a corner capped by a bad
    // size; they must not leave the function.
    if (!ok) return std::nullopt;
    return L;
}

}  // namespace

// Here ok covers just the sprite's own fields. A layer that fails does not clear it, so the
// remaining layers are still drawn.
std::optional<Recipe> readRecipe(const DataNode& n, const std::string& name) {
    DataIssues& issues = n.issues();
    if (!n.expectObject()) return std::nullopt;
    n.allowKeys({"size", "pixelsPerUnit", "pivot", "raster", "shape"});
    Recipe r;
    r.name = name;
    r.path = n.path();
    bool ok = true;
    if (n.read("size", r.size) && (r.size.x <= 0 || r.size.y <= 0)) {
        issues.error(n.child("size").path(), "must be greater than 0");
        ok = false;
    }
    if (n.read("pixelsPerUnit", r.pixelsPerUnit))
        ok = positive(n, "pixelsPerUnit", r.pixelsPerUnit) && ok;
    n.read("pivot", r.pivot);
    DataNode shape = n.child("shape");
    // Plain means the shape is absent; an empty list, or one whose layers all failed, is not plain
    // and has no layers. The default raster depends on this and on size, so both must be settled
    // before "raster" is read over it. With size 300 x 4, a plain recipe gets 8 x 4 and a shaped
    // one 300 x 4.
    r.plain = !shape.json();
    // A plain rectangle stretches from a few pixels without a visible difference.
    r.raster = r.plain ? Vec2{std::min(r.size.x, 8.0f), std::min(r.size.y, 8.0f)} : r.size;
    if (n.read("raster", r.raster) && (r.raster.x <= 0 || r.raster.y <= 0)) {
        issues.error(n.child("raster").path(), "must be greater than 0");
        ok = false;
    }
    if (shape.isArray()) {
        // Keeps the list's order, which is the drawing order; a dropped layer just closes the gap.
        for (size_t i = 0; i < shape.size(); ++i)
            if (auto layer = readLayer(shape.at(i))) r.layers.push_back(std::move(*layer));
    } else if (shape.isObject()) {
        if (auto layer = readLayer(shape)) r.layers.push_back(std::move(*layer));
    } else if (shape.json()) {
        issues.error(shape.path(), "expected a layer or a list of layers");
    }
    if (!ok) {  // still gets a sprite, without pixels, so the scene has something to hold
        // Replaces only what is unusable: a bad raster alone leaves a valid size and pixelsPerUnit
        // as they were. Size is replaced as a pair, so 0 x 50 becomes 100 x 100.
        if (r.pixelsPerUnit <= 0) r.pixelsPerUnit = 100;
        if (r.size.x <= 0 || r.size.y <= 0) r.size = {100, 100};
        r.raster = {};
    }
    return r;
}

}  // namespace platform::sprite_recipe
