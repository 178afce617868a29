/*
 * Draws sprite recipes into one shared atlas texture and registers a Sprite for each. The
 * SpriteAtlas constructor sizes the recipes, packs their boxes and publishes the texture and
 * sprites; the pixels follow later, at most one recipe per drawNext call, until that returns
 * false. Drawing takes a signed distance from each layer's shape, turns it into coverage and
 * blends the layers in order. The recipes, their boxes and the scratch row stay in the SpriteAtlas
 * between calls, while rasterizeSprites runs the whole sequence at once.
 */
#include "platform/content/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/content/sprite_recipe.h"
#include "platform/sprite.h"

namespace platform {

using nlohmann::json;

// ---------------- Packing ----------------

int packShelves(std::span<PackRect> rects, int width, int maxHeight, int padding) {
    // Indices are sorted rather than the boxes, so results land in the caller's order. With the
    // tallest first, the first box placed on a shelf sets its height, and the stable sort gives
    // equal boxes the same places every time.
    std::vector<size_t> order(rects.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (rects[a].h != rects[b].h) return rects[a].h > rects[b].h;
        return rects[a].w > rects[b].w;
    });
    bool all = true;
    int shelfY = 0, shelfH = 0, x = 0, used = 0;
    for (size_t i : order) {
        PackRect& r = rects[i];
        // -1 marks a box without a place. Empty boxes keep it too, but do not count as a failure.
        r.x = r.y = -1;
        if (r.w <= 0 || r.h <= 0) continue;
        if (r.w > width) {
            all = false;
            continue;
        }
        // Padding lies between boxes, not after the last one: at width 64 and padding 2, two boxes
        // of 30 fill 0..30 and 32..62 of one shelf.
        if (x > 0 && x + r.w > width) {  // next shelf
            shelfY += shelfH + padding;
            shelfH = 0;
            x = 0;
        }
        if (shelfY + r.h > maxHeight) {
            // Shorter boxes come later and may still fit on this shelf or the space left.
            all = false;
            continue;
        }
        r.x = x;
        r.y = shelfY;
        x += r.w + padding;
        shelfH = std::max(shelfH, r.h);
        used = std::max(used, shelfY + r.h);
    }
    // Even when this is -1, the boxes that did fit keep their positions, and packAtlas relies on
    // that. The height leaves out any padding below the last shelf and is 0 when there were only
    // empty boxes.
    return all ? used : -1;
}

bool packAtlas(std::span<PackRect> rects, int maxSize, int padding, int& width, int& height,
               bool powerOfTwo) {
    long bestArea = -1;
    int bestW = 0, bestH = 0;
    for (int w = 16; w <= maxSize; w *= 2) {
        int used = packShelves(rects, w, maxSize, padding);
        if (used < 0) continue;
        int h = 16;
        // Without powerOfTwo the height goes up to the next multiple of 4, so 37 used rows become
        // 40, and never below 16.
        if (powerOfTwo)
            while (h < used) h *= 2;
        else
            h = std::max(h, (used + 3) / 4 * 4);
        // For example, 64x256 and 128x128 both cover 16384 pixels; the second wins because its
        // longer side is 128, not 256.
        long area = long(w) * h;
        // Prefer the smaller area, then the squarer shape.
        if (bestArea < 0 || area < bestArea ||
            (area == bestArea && std::max(w, h) < std::max(bestW, bestH))) {
            bestArea = area;
            bestW = w;
            bestH = h;
        }
    }
    if (bestArea < 0) {
        // Keep what fits in the largest atlas, then find the smallest atlas for just those.
        packShelves(rects, maxSize, maxSize, padding);
        std::vector<PackRect> placed(rects.begin(), rects.end());
        for (PackRect& r : placed)
            if (r.x < 0) r.w = r.h = 0;
        packAtlas(placed, maxSize, padding, width, height, powerOfTwo);
        for (size_t i = 0; i < rects.size(); ++i) {
            // Only positions are copied back. The caller's sizes stay, so it can tell a box that
            // found no room (w above 0, x below 0) from an empty one.
            rects[i].x = placed[i].x;
            rects[i].y = placed[i].y;
        }
        return false;
    }
    width = bestW;
    height = bestH;
    // Later trials have overwritten the positions, so the winning width is packed again. bestH is
    // at least the height that trial used, so the same layout results.
    packShelves(rects, bestW, bestH, padding);
    return true;
}

namespace {

using namespace sprite_recipe;

constexpr float kDeg = kPi / 180.0f;

// ---------------- Distances ----------------
// Signed distances in recipe pixels, negative inside.

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa = p - a, ba = b - a;
    // A segment whose ends coincide has den = 0; h then stays 0 and the result is the distance to
    // that point, not a division by zero.
    float den = Vec2::dot(ba, ba);
    float h = den > 0 ? std::clamp(Vec2::dot(pa, ba) / den, 0.0f, 1.0f) : 0.0f;
    return length(pa - ba * h);
}

float polygonDistance(Vec2 p, const std::vector<Vec2>& v) {
    // Needs at least one point. Distances stay squared until the return, so a single square root
    // is taken per call.
    float d = Vec2::dot(p - v[0], p - v[0]);
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is covered without repeating
    // the first point in the list.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        float den = Vec2::dot(e, e);
        float h = den > 0 ? std::clamp(Vec2::dot(w, e) / den, 0.0f, 1.0f) : 0.0f;
        Vec2 b = w - e * h;
        d = std::min(d, Vec2::dot(b, b));
        // Crossing test for the inside, whatever the winding.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -std::sqrt(d) : std::sqrt(d);
}

float arcDistance(const Layer& L, Vec2 q) {
    float mid = 0.5f * (L.inner + L.outer), half = 0.5f * (L.outer - L.inner);
    float r = length(q);
    float band = std::fabs(r - mid) - half;
    float span = L.end - L.start;
    // Full turns must leave here: the fmod below would turn a span of 360 into 0 and the ring
    // would vanish.
    if (span >= 360 || span <= -360) return band;
    span = std::fmod(span, 360.0f);
    // An end below the start means going on through 360: start 300 and end 60 give -240, then 120.
    // A point at 30 degrees gets rel = -270, then 90, and so lies inside.
    if (span < 0) span += 360;
    float rel = std::atan2(q.y, q.x) / kDeg - L.start;
    rel = std::fmod(rel, 360.0f);
    if (rel < 0) rel += 360;
    Vec2 d0{std::cos(L.start * kDeg), std::sin(L.start * kDeg)};
    Vec2 d1{std::cos((L.start + span) * kDeg), std::sin((L.start + span) * kDeg)};
    if (L.roundCaps) {
        if (rel <= span) return band;
        // Beyond the span the nearest part is one of two discs, centred on the middle of the band
        // at each end and as wide as the band.
        return std::min(length(q - d0 * mid), length(q - d1 * mid)) - half;
    }
    if (rel > span) {
        return std::min(segmentDistance(q, d0 * L.inner, d0 * L.outer),
                        segmentDistance(q, d1 * L.inner, d1 * L.outer));
    }
    // Inside the span: also the distance to the flat ends, where they are near.
    float d = band;
    // The cross product is the distance to the line through the start, negative on the arc's side.
    // Its sign flips past 180 degrees, which would cut pieces out of a long arc, so it counts only
    // within 90 degrees of the end; the next line does the same for the other end.
    if (rel < 90) d = std::max(d, -(d0.x * q.y - d0.y * q.x));
    if (span - rel < 90) d = std::max(d, d1.x * q.y - d1.y * q.x);
    return d;
}

float ellipseDistance(Vec2 q, Vec2 r) {
    // Distance estimate from the gradient of the implicit function: exact enough for edges.
    float k0 = length({q.x / r.x, q.y / r.y});
    float k1 = length({q.x / (r.x * r.x), q.y / (r.y * r.y)});
    // At the centre the gradient is zero and the formula would divide 0 by 0; the shorter radius
    // is the true depth there.
    if (k1 <= 1e-12f) return -std::min(r.x, r.y);
    // With radii 10 and 5, the point (20, 0) has k0 = 2 and k1 = 0.2, which gives 2 * 1 / 0.2 =
    // 10.
    return k0 * (k0 - 1) / k1;
}

// Distance to the bare shape in the layer's unturned frame. Turns, `round`, `stroke` and `feather`
// are applied by drawRecipe, so a change to those belongs there and in shapeBounds.
float shapeDistance(const Layer& L, Vec2 p) {
    switch (L.kind) {
        case Kind::Circle:
            return length(p - L.center) - L.radius;
        case Kind::Ring:
            return std::fabs(length(p - L.center) - 0.5f * (L.inner + L.outer)) -
                   0.5f * (L.outer - L.inner);
        case Kind::Arc:
            return arcDistance(L, p - L.center);
        case Kind::Ellipse:
            return ellipseDistance(p - L.center, L.radii);
        case Kind::Rect: {
            Vec2 q = p - L.center;
            // The box is shrunk by the corner radius and the radius taken off the distance again,
            // which rounds the corners but keeps the size. For 20x10 with corner 2, b is (8, 3),
            // and the point (10, 0) gives 2 - 2 = 0, right on the edge.
            Vec2 b = L.size * 0.5f - Vec2{L.corner, L.corner};
            float qx = std::fabs(q.x) - b.x, qy = std::fabs(q.y) - b.y;
            return length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) +
                   std::min(std::max(qx, qy), 0.0f) - L.corner;
        }
        case Kind::Capsule:
            return segmentDistance(p, L.from, L.to) - L.radius;
        case Kind::Polygon:
            return polygonDistance(p, L.points);
        case Kind::Polyline: {
            float d = 1e30f;
            for (size_t i = 1; i < L.points.size(); ++i)
                d = std::min(d, segmentDistance(p, L.points[i - 1], L.points[i]));
            if (L.closed) d = std::min(d, segmentDistance(p, L.points.back(), L.points[0]));
            return d - 0.5f * L.width;
        }
        case Kind::Glow:
            return length(p - L.center) - L.radius;
        case Kind::Gradient:
            return -1e30f;
    }
    return 1e30f;
}

// The shape's box before rotation, recipe pixels, y up.
void shapeBounds(const Layer& L, Vec2& lo, Vec2& hi) {
    auto around = [&](Vec2 c, Vec2 r) {
        lo = c - r;
        hi = c + r;
    };
    auto points = [&](const std::vector<Vec2>& v, float grow) {
        lo = hi = v[0];
        for (Vec2 p : v) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        lo -= Vec2{grow, grow};
        hi += Vec2{grow, grow};
    };
    switch (L.kind) {
        case Kind::Circle:
        case Kind::Glow:
            around(L.center, {L.radius, L.radius});
            break;
        case Kind::Ring:
        case Kind::Arc:
            // An arc takes the box of its whole outer circle: larger than needed, but right for
            // any pair of angles.
            around(L.center, {L.outer, L.outer});
            break;
        case Kind::Ellipse:
            around(L.center, L.radii);
            break;
        case Kind::Rect:
            around(L.center, L.size * 0.5f);
            break;
        case Kind::Capsule:
            points({L.from, L.to}, L.radius);
            break;
        case Kind::Polygon:
            points(L.points, 0);
            break;
        case Kind::Polyline:
            points(L.points, 0.5f * L.width);
            break;
        case Kind::Gradient:
            // Large enough to reach past ordinary sprites; drawRecipe clamps it to the sprite's
            // own pixels.
            around({}, {1e6f, 1e6f});
            break;
    }
    // Must cover all that drawRecipe adds outside the shape: the full `round`, half the stroke and
    // half the feather. Too small a box would cut the layer off in a straight line.
    float grow = L.round + 0.5f * L.stroke + L.feather;
    lo -= Vec2{grow, grow};
    hi += Vec2{grow, grow};
}

// ---------------- Drawing ----------------

struct Turn {
    // Cosine and sine of one copy's rotation, worked out once per recipe so that the pixel loop
    // needs no trigonometry for turning.
    float c, s;
};

// One layer's pass over the sprite: its copies' turns and the pixel box it can touch.
struct LayerPass {
    const Layer* layer;
    // A range of indices into `turns`, not a pointer, because that vector still grows while the
    // passes are being built.
    size_t firstTurn, turnCount;
    bool plainTurn, exact;
    // Half-open ranges: px1 and py1 are one past the last column and row.
    int px0, px1, py0, py1;
    float edge, solid;
};

// Clamped as floats: designer numbers can be far outside any int.
int column(float v, int limit) { return int(std::clamp(v, 0.0f, float(limit))); }

// Draws one recipe straight into its box of the atlas, a row at a time: each row's layers are
// composed in premultiplied floats (`row`, W pixels), then stored as bytes, so the float pixels
// never leave the cache. Then repeats the border pixels `extra` pixels outwards so filtering at
// the sprite's edge never reads a neighbour.
void drawRecipe(const Recipe& r, int W, int H, std::vector<float>& row, Texture& atlas, int ax,
                int ay, int extra) {
    // The box was rounded to whole pixels, so the two axes can differ a little in scale. Recipe
    // coordinates have their origin in the sprite's middle with y up, while atlas rows run down.
    const float sx = W / r.raster.x, sy = H / r.raster.y;
    const float invSx = 1 / sx, invSy = 1 / sy;
    const float scale = 0.5f * (sx + sy);  // recipe pixels to atlas pixels, for edge widths
    const float halfW = 0.5f * r.raster.x, halfH = 0.5f * r.raster.y;
    std::vector<Turn> turns;
    std::vector<LayerPass> passes;
    if (!r.plain) {
        for (const Layer& L : r.layers) {
            LayerPass pass{&L, turns.size(), size_t(L.repeat), L.repeat == 1 && L.rotate == 0,
                           // The ellipse's distance is an estimate; stepping over pixels needs
                           // a true bound.
                           L.kind != Kind::Ellipse, 0, 0, 0, 0, 0, 0};
            for (int k = 0; k < L.repeat; ++k) {
                // Copies are spread evenly over a full turn: `rotate` 10 with `repeat` 3 gives 10,
                // 130 and 250 degrees.
                float a = (L.rotate + k * 360.0f / L.repeat) * kDeg;
                turns.push_back({std::cos(a), std::sin(a)});
            }
            // Pixel box of the layer: its rotated corners, plus a pixel for the soft edge.
            Vec2 lo, hi;
            shapeBounds(L, lo, hi);
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (size_t k = pass.firstTurn; k < turns.size(); ++k) {
                const Turn& t = turns[k];
                const Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
                for (Vec2 c : corners) {
                    c -= L.pivot;
                    Vec2 w = L.pivot + Vec2{t.c * c.x - t.s * c.y, t.s * c.x + t.c * c.y};
                    x0 = std::min(x0, w.x), x1 = std::max(x1, w.x);
                    y0 = std::min(y0, w.y), y1 = std::max(y1, w.y);
                }
            }
            pass.px0 = column(std::floor((x0 + halfW) * sx) - 1, W);
            pass.px1 = column(std::ceil((x1 + halfW) * sx) + 1, W);
            // y is flipped here, so the layer's top, y1, gives the first row.
            pass.py0 = column(std::floor((halfH - y1) * sy) - 1, H);
            pass.py1 = column(std::ceil((halfH - y0) * sy) + 1, H);
            // At least one atlas pixel, so that shapes without a feather still get a smooth edge.
            pass.edge = std::max(1.0f, L.feather * scale);  // atlas pixels over which 0..1
            // A feather of 4 at scale 2 gives edge = 8 and solid = 2: cover is full 2 recipe
            // pixels inside the edge, a half on it and none 2 pixels outside.
            pass.solid = 0.5f * pass.edge / scale;  // recipe pixels from the edge to full or none
            passes.push_back(pass);
        }
    }

    const size_t stride = size_t(atlas.width) * 4;
    for (int y = 0; y < H; ++y) {
        // The row is reused, so it must be reset each time. A plain recipe has no passes and stays
        // solid white.
        row.assign(size_t(W) * 4, r.plain ? 1.0f : 0.0f);
        const float fy = halfH - (y + 0.5f) * invSy;
        for (const LayerPass& pass : passes) {
            if (y < pass.py0 || y >= pass.py1) continue;
            const Layer& L = *pass.layer;
            const std::span<const Turn> layerTurns(turns.data() + pass.firstTurn, pass.turnCount);
            // A point of the sprite into the layer's own frame (undoing one copy's turn).
            auto turn = [&L](const Turn& t, Vec2 p) {
                Vec2 d = p - L.pivot;
                // The transpose of the matrix used for the corners above, hence the opposite
                // rotation. Turning the point back lets shapeDistance ignore rotation.
                return L.pivot + Vec2{t.c * d.x + t.s * d.y, -t.s * d.x + t.c * d.y};
            };
            Color rowColor = L.color;
            if (L.kind == Kind::Gradient) {
                // The colour changes only from row to row, so it is mixed once here; `rotate` and
                // `repeat` have no effect on a gradient.
                float t = (y + 0.5f) / H;
                rowColor = {
                    L.top.r + (L.bottom.r - L.top.r) * t, L.top.g + (L.bottom.g - L.top.g) * t,
                    L.top.b + (L.bottom.b - L.top.b) * t, L.top.a + (L.bottom.a - L.top.a) * t};
            }
            auto paint = [&](int x, float cover) {
                float* o = &row[size_t(x) * 4];
                const float a = rowColor.a * cover;
                if (L.cut) {
                    // A cut takes away from what earlier layers left in this sprite. Only its
                    // alpha matters, and colour fades along with alpha to stay premultiplied.
                    for (int k = 0; k < 4; ++k) o[k] *= 1 - a;
                } else {
                    // The row holds premultiplied colour, so the new colour is multiplied by its
                    // alpha on the way in. Opaque red at half cover over an empty pixel stores
                    // 0.5, 0, 0, 0.5.
                    const float keep = 1 - a;
                    o[0] = rowColor.r * a + o[0] * keep;
                    o[1] = rowColor.g * a + o[1] * keep;
                    o[2] = rowColor.b * a + o[2] * keep;
                    o[3] = a + o[3] * keep;
                }
            };
            const bool opaque = !L.cut && rowColor.a >= 1;
            const int px1 = pass.px1;
            const float solid = pass.solid, edge = pass.edge;
            for (int x = pass.px0; x < px1; ++x) {
                const Vec2 p{(x + 0.5f) * invSx - halfW, fy};
                if (L.kind == Kind::Gradient) {
                    paint(x, 1);
                    continue;
                }
                if (L.kind == Kind::Glow) {
                    float best = 0;
                    for (const Turn& t : layerTurns) {
                        float u = length(turn(t, p) - L.center) / L.radius;
                        // Full strength up to `core`, a fraction of the radius, then fading to the
                        // rim. With radius 10, core 0.2 and falloff 2, a point 6 from the centre
                        // has u = 0.6, then 0.5, and strength 0.25.
                        u = std::clamp((u - L.core) / (1 - L.core), 0.0f, 1.0f);
                        // Overlapping copies take the strongest value rather than a sum, so
                        // crossings do not get brighter.
                        best = std::max(best, std::pow(1 - u, L.falloff));
                    }
                    if (best > 0) paint(x, best);
                    continue;
                }
                float d = 1e30f;
                if (pass.plainTurn)
                    d = shapeDistance(L, p);
                else
                    for (const Turn& t : layerTurns) d = std::min(d, shapeDistance(L, turn(t, p)));
                d -= L.round;
                // `round` comes first so that the outline follows the rounded shape. The stroke is
                // a band centred on the edge: at width 4, d = -1 becomes -1 and is painted, while
                // d = -5 becomes 3 and is left empty.
                if (L.stroke > 0) d = std::fabs(d) - 0.5f * L.stroke;
                const float cover = std::clamp(0.5f - d * scale / edge, 0.0f, 1.0f);
                if (cover > 0) paint(x, cover);
                if (!pass.exact) continue;
                // The distance changes by at most a pixel per pixel: far from the edge the next
                // pixels are surely empty (skipped) or surely covered (painted without looking).
                if (d >= solid) {
                    // Rounded down, so no pixel nearer than `solid` is skipped. With d = 6, solid
                    // = 0.5 and sx = 2 it passes over 11 pixels, and the loop's own step moves to
                    // the one after.
                    x += column((d - solid) * sx, W);
                } else if (d <= -solid) {
                    // Held to the last column of the pass, so the writes below cannot run past the
                    // end of the row.
                    int run = std::min(column((-solid - d) * sx, W), px1 - 1 - x);
                    // At full cover and full alpha nothing beneath shows through, so the pixels
                    // are written without blending. Cuts and translucent colours still need what
                    // is there.
                    if (opaque) {
                        float* o = &row[size_t(x + 1) * 4];
                        for (int k = 0; k < run; ++k, o += 4)
                            o[0] = rowColor.r, o[1] = rowColor.g, o[2] = rowColor.b, o[3] = 1;
                    } else {
                        for (int k = 1; k <= run; ++k) paint(x + k, 1);
                    }
                    // Without this step the loop would paint the run a second time and make
                    // translucent layers too strong.
                    x += run;
                }
            }
        }
        // Every pixel of the box is stored, empty ones too. Drawing keeps every value at 0 or
        // more; only rounding can pass 1.
        const float* s = row.data();
        uint8_t* d = &atlas.rgba[(ay + y) * stride + size_t(ax) * 4];
        for (int x = 0; x < W; ++x, s += 4, d += 4) {
            if (s[3] <= 0) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            const int a = int(std::min(s[3], 1.0f) * 255.0f + 0.5f);
            // In premultiplied form no colour may exceed its alpha; the cap keeps that true after
            // rounding to bytes.
            d[0] = uint8_t(std::min(int(s[0] * 255.0f + 0.5f), a));
            d[1] = uint8_t(std::min(int(s[1] * 255.0f + 0.5f), a));
            d[2] = uint8_t(std::min(int(s[2] * 255.0f + 0.5f), a));
            d[3] = uint8_t(a);
        }
    }

    // `extra` is half the padding, so two neighbours each fill their own half of the gap: with
    // padding 4, two pixels each. The atlas border limits it further.
    const int x0 = std::max(0, ax - extra), x1 = std::min(atlas.width, ax + W + extra);
    const int y0 = std::max(0, ay - extra), y1 = std::min(atlas.height, ay + H + extra);
    auto pixel = [&](int x, int y) { return &atlas.rgba[y * stride + size_t(x) * 4]; };
    for (int y = ay; y < ay + H; ++y) {
        for (int x = x0; x < ax; ++x) std::copy_n(pixel(ax, y), 4, pixel(x, y));
        for (int x = ax + W; x < x1; ++x) std::copy_n(pixel(ax + W - 1, y), 4, pixel(x, y));
    }
    // Runs after the sides are filled and copies the widened rows, which is what fills the four
    // corners.
    for (int y = y0; y < ay; ++y) std::copy_n(pixel(x0, ay), (x1 - x0) * 4, pixel(x0, y));
    for (int y = ay + H; y < y1; ++y)
        std::copy_n(pixel(x0, ay + H - 1), (x1 - x0) * 4, pixel(x0, y));
}

}  // namespace

bool readSpriteRecipes(const json& section, DataIssues& issues, const std::string& where,
                       std::vector<Recipe>& recipes) {
    DataNode root(&section, where, &issues);
    if (!root.json() || !root.expectObject()) {
        if (!root.json()) issues.error(where, "missing");
        return false;
    }
    // A recipe that cannot be read is left out and the rest go on. A true result therefore means
    // only that the section could be walked, not that it had no errors.
    for (auto it = section.begin(); it != section.end(); ++it)
        if (auto r = readRecipe(root.child(it.key()), it.key())) recipes.push_back(std::move(*r));
    return true;
}

// Publishes the atlas and sprites without drawing: `rgba` stays empty until the first drawNext.
// Entries that already exist are updated in place, so pointers to them keep working.
SpriteAtlas::SpriteAtlas(std::vector<Recipe> recipes, Assets& assets, DataIssues& issues,
                         const RasterOptions& options)
    : recipes_(std::move(recipes)), padding_(options.padding) {
    const float scale = options.resolutionScale > 0 ? options.resolutionScale : 1.0f;
    // Written as a negation so that NaN is refused too. Work goes on at scale 1, so the sprites
    // exist despite the error.
    if (!(options.resolutionScale > 0))
        issues.error("Sprites", "the resolution scale must be greater than 0");

    // Each recipe with the atlas pixels it needs.
    for (const Recipe& r : recipes_) {
        // Capped before rounding so absurd sizes still end in the "does not fit" message.
        auto pixels = [&](float v) {
            // A positive size gets at least one pixel, so 0.3 becomes 1. Zero or less gives an
            // empty box, which the packer passes over.
            return v > 0 ? std::max(1, int(std::lround(std::min(v * scale, 1e7f)))) : 0;
        };
        boxes_.push_back({pixels(r.raster.x), pixels(r.raster.y)});
    }

    int atlasW = 0, atlasH = 0;
    // packAtlas tries widths from 16 upwards, so a smaller limit would leave it nothing to try.
    const int maxSize = std::max(16, options.maxAtlasSize);
    if (!packAtlas(boxes_, maxSize, options.padding, atlasW, atlasH, options.powerOfTwo)) {
        for (size_t i = 0; i < recipes_.size(); ++i) {
            const PackRect& b = boxes_[i];
            if (b.x >= 0 || b.w == 0) continue;
            const std::string& path = recipes_[i].path;
            std::string atlas = std::to_string(maxSize) + "x" + std::to_string(maxSize);
            if (b.w > maxSize || b.h > maxSize)
                issues.error(path, std::to_string(b.w) + "x" + std::to_string(b.h) +
                                       " pixels do not fit in a " + atlas +
                                       " atlas (draw fewer with \"raster\")");
            else
                issues.error(path, "no room left in the " + atlas + " atlas");
        }
    }

    Texture* atlas = assets.get<Texture>(options.atlasName);
    if (!atlas) atlas = &assets.add<Texture>(options.atlasName, Texture{});
    atlas->name = options.atlasName;
    if (atlas->id == 0) atlas->id = Texture::nextId();
    atlas->width = atlasW;
    atlas->height = atlasH;
    atlas->sdf = false;
    atlas->rgba.clear();
    // Raised for the emptied pixels here and again by drawNext once the last recipe is done.
    atlas->version++;
    atlas_ = atlas;

    for (size_t i = 0; i < recipes_.size(); ++i) {
        const Recipe& r = recipes_[i];
        const PackRect& b = boxes_[i];
        Sprite* sprite = assets.get<Sprite>(r.name);
        if (!sprite) sprite = &assets.add<Sprite>(r.name, Sprite{});
        sprite->name = r.name;
        // Size and pixelsPerUnit grow together, so their ratio holds: 64 at 32 per unit and, at
        // scale 2, 128 at 64 are both 2 units. The size comes from `size`, not `raster`, so
        // drawing fewer pixels does not shrink the sprite.
        sprite->sizePixels = r.size * scale;
        sprite->pixelsPerUnit = r.pixelsPerUnit * scale;
        sprite->pivot = r.pivot;
        if (b.x < 0) {
            sprite->texture = nullptr;  // drawn as a plain quad of the right size
            sprite->uv = {0, 0, 1, 1};
            continue;
        }
        sprite->texture = atlas;
        // Position and size as fractions of the atlas: a 32x32 box at (64, 0) in a 256x128 atlas
        // gives 0.25, 0, 0.125, 0.25.
        sprite->uv = {float(b.x) / atlasW, float(b.y) / atlasH, float(b.w) / atlasW,
                      float(b.h) / atlasH};
    }
}

// Draws the next recipe that has a box and returns true while recipes remain. Those without a box
// are passed over in the same call. The texture must stay in Assets until this has returned false.
bool SpriteAtlas::drawNext() {
    Texture& atlas = *atlas_;
    // The first call makes the cleared pixel store; `drawn_` keeps a later call from wiping it
    // when there are no recipes at all.
    if (next_ == 0 && !drawn_) atlas.rgba.assign(size_t(atlas.width) * atlas.height * 4, 0);
    while (next_ < recipes_.size()) {
        const PackRect& b = boxes_[next_];
        const Recipe& r = recipes_[next_++];
        if (b.x < 0) continue;
        drawRecipe(r, b.w, b.h, row_, atlas, b.x, b.y, padding_ / 2);
        break;
    }
    if (next_ < recipes_.size()) return true;
    // Entered once, so further calls return false without raising the version again.
    if (!drawn_) {
        drawn_ = true;
        atlas.version++;
        row_ = {};
    }
    return false;
}

void SpriteAtlas::draw() {
    while (drawNext()) {
    }
}

bool rasterizeSprites(const json& section, Assets& assets, DataIssues& issues,
                      const std::string& where, const RasterOptions& options) {
    // The caller may pass in earlier errors, so only those added here decide the result. False can
    // still leave usable sprites behind.
    const size_t errorsBefore = issues.errors.size();
    std::vector<Recipe> recipes;
    if (!readSpriteRecipes(section, issues, where, recipes)) return false;
    SpriteAtlas(std::move(recipes), assets, issues, options).draw();
    return issues.errors.size() == errorsBefore;
}

}  // namespace platform
