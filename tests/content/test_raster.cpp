// Sprites drawn from recipes: coverage where it should be, premultiplied pixels, placed error
// messages, an atlas without overlaps, and the game's own recipes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/content/raster.h"
#include "platform/sprite.h"

using namespace platform;
using ::testing::StartsWith;

namespace {

// nlohmann throws on malformed text, so a typo in a test's recipe ends that test with an exception
// and never reaches the issues list.
nlohmann::json parse(const char* text) { return nlohmann::json::parse(text); }

// Pixel (x, y) of a sprite's own image, row 0 at the top.
std::array<int, 4> pixel(const Sprite& s, int x, int y) {
    // The sprite must have a texture with pixels; callers check for it first where that is in
    // question.
    const Texture& t = *s.texture;
    // The uv rectangle is normalised, so multiplying by the atlas size gives the sprite's first
    // texel. Rounding matters because the product can land just below the whole number, and
    // truncation would then read one row or column too early.
    int x0 = int(std::lround(s.uv.x * t.width)), y0 = int(std::lround(s.uv.y * t.height));
    // Neither x nor y is checked against the sprite's size: a value outside it reads whatever lies
    // next to the sprite in the atlas.
    const uint8_t* p = &t.rgba[(size_t(y0 + y) * t.width + x0 + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// With premultiplied alpha no colour channel can exceed alpha. (128, 64, 32, 128) passes, while
// the plain colour (255, 128, 64, 128) fails on red. A fully transparent pixel therefore has to be
// black.
bool premultiplied(const Texture& t) {
    for (size_t i = 0; i < t.rgba.size(); i += 4)
        if (t.rgba[i] > t.rgba[i + 3] || t.rgba[i + 1] > t.rgba[i + 3] ||
            t.rgba[i + 2] > t.rgba[i + 3])
            return false;
    return true;
}

}  // namespace

TEST(SpriteRaster, ShapesCoverTheirPixels) {
    // 20x20 sprites: pixel (x, y) has its centre at (x - 9.5, 9.5 - y) from the sprite's centre.
    // A pixel whose centre lies on the shape's border is half covered.
    struct Sample {
        int x, y, alpha;
    };
    struct Case {
        const char* name;
        const char* shape;
        std::vector<Sample> samples;
    };
    // Worked samples: for the circle, (14, 9) is at (4.5, 0.5), 4.53 from the centre and so about
    // half covered at radius 4.5, while (15, 9) is 5.52 away and empty. Angles run
    // counterclockwise with y up: rotating the rect at (5, 0) by 90 about (5, -5) moves it to (0,
    // -5), so (10, 14) is drawn and its old place at (14, 9) is empty. Repeat 4 puts copies of the
    // rect at (0, 7) a quarter turn apart, hence samples on four sides and an empty middle.
    const Case cases[] = {
        {"circle",
         R"({"type": "circle", "radius": 4.5})",
         {{10, 10, 255}, {0, 0, 0}, {14, 9, 128}, {15, 9, 0}}},
        {"ring",
         R"({"type": "ring", "inner": 4, "outer": 7.5})",
         {{10, 10, 0}, {16, 9, 255}, {19, 9, 0}, {17, 9, 128}}},
        {"arc, quarter from +x to +y",
         R"({"type": "arc", "inner": 5, "outer": 9, "start": 0, "end": 90})",
         {{14, 5, 255}, {5, 14, 0}, {5, 5, 0}, {14, 14, 0}}},
        {"arc, butt ends stop at the angle",
         R"({"type": "arc", "inner": 4, "outer": 9, "start": 0, "end": 180, "caps": "butt"})",
         {{16, 9, 255}, {16, 10, 0}, {3, 9, 255}, {3, 10, 0}}},
        {"arc, round ends reach past it",
         R"({"type": "arc", "inner": 4, "outer": 9, "start": 0, "end": 180})",
         {{16, 10, 255}, {16, 12, 128}, {16, 13, 0}}},
        {"rounded rect, corners cut",
         R"({"type": "rect", "size": [17, 17], "corner": 6})",
         {{10, 2, 255}, {2, 10, 255}, {2, 2, 0}, {10, 1, 128}}},
        {"polygon, either winding",
         R"({"type": "polygon", "points": [[-8, -8], [8, -8], [-8, 8]]})",
         {{4, 14, 255}, {14, 4, 0}, {9, 9, 128}}},
        {"polyline",
         R"({"type": "polyline", "points": [[-9, 0], [9, 0]], "width": 5})",
         {{10, 9, 255}, {10, 10, 255}, {10, 5, 0}, {10, 7, 128}}},
        {"capsule",
         R"({"type": "capsule", "from": [-5, 0], "to": [5, 0], "radius": 3})",
         {{10, 10, 255}, {16, 9, 255}, {19, 9, 0}, {10, 14, 0}}},
        {"ellipse",
         R"({"type": "ellipse", "radii": [9, 4]})",
         {{17, 9, 255}, {10, 5, 0}, {10, 7, 255}}},
        {"stroke outlines",
         R"({"type": "circle", "radius": 7, "stroke": 2})",
         {{10, 10, 0}, {16, 9, 255}, {3, 9, 255}, {14, 9, 0}}},
        {"cut erases",
         R"([{"type": "rect", "size": [20, 20]},
                           {"type": "circle", "radius": 4, "mode": "cut"}])",
         {{10, 10, 0}, {1, 1, 255}, {19, 10, 255}}},
        {"repeat turns copies about the pivot",
         R"({"type": "rect", "center": [0, 7], "size": [4, 4], "repeat": 4})",
         {{9, 2, 255}, {17, 9, 255}, {9, 17, 255}, {2, 9, 255}, {9, 9, 0}}},
        {"rotate about a pivot",
         R"({"type": "rect", "center": [5, 0], "size": [4, 4], "rotate": 90, "pivot": [5, -5]})",
         {{10, 14, 255}, {14, 9, 0}}},
        {"feather softens",
         R"({"type": "circle", "radius": 6, "feather": 6})",
         {{10, 10, 255}, {16, 9, 128}, {18, 9, 40}}},
    };
    for (const Case& c : cases) {
        // Adds the shape's name to failures inside the loop, which would otherwise show just the
        // numbers.
        SCOPED_TRACE(c.name);
        auto doc = nlohmann::json::object();
        doc["s"] = {{"size", {20, 20}}, {"shape", nlohmann::json::parse(c.shape)}};
        // A fresh set per case, so "s" can't be the sprite of the case before.
        Assets assets;
        DataIssues issues;
        ASSERT_TRUE(rasterizeSprites(doc, assets, issues)) << testing::PrintToString(issues.errors);
        const Sprite* s = assets.get<Sprite>("s");
        ASSERT_TRUE(s && s->texture);
        for (const Sample& p : c.samples) {
            auto px = pixel(*s, p.x, p.y);
            // Empty and full pixels must be exact. Partial coverage may be off by 40, so an
            // expected 128 accepts 88 to 168; the samples ask for a soft edge in the right place
            // and not for one exact way of computing it.
            EXPECT_NEAR(px[3], p.alpha, p.alpha == 0 || p.alpha == 255 ? 0 : 40)
                << "at " << p.x << ", " << p.y;
        }
    }
}

TEST(SpriteRaster, ColoursArePremultipliedAndGlowsFade) {
    auto doc = parse(R"({
        "tinted": {"size": [8, 8], "shape": {"type": "rect", "size": [8, 8], "color": "#FF804080"}},
        "glow": {"size": [20, 20], "shape": {"type": "glow", "radius": 9}},
        "sky": {"size": [4, 10], "shape": {"type": "gradient", "top": "#0000FF", "bottom": "#FF0000"}},
        "over": {"size": [8, 8], "shape": [{"type": "rect", "size": [8, 8], "color": "#0000FF"},
                                          {"type": "rect", "size": [8, 8], "color": "#FF000080"}]}
    })");
    Assets assets;
    DataIssues issues;
    ASSERT_TRUE(rasterizeSprites(doc, assets, issues));
    const Texture* atlas = assets.get<Texture>("sprites");
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(premultiplied(*atlas));

    // The colour #FF804080 has alpha 128, and each channel is multiplied by 128/255: 255 becomes
    // 128, 128 becomes 64 and 64 becomes 32.
    EXPECT_EQ(pixel(*assets.get<Sprite>("tinted"), 4, 4), (std::array<int, 4>{128, 64, 32, 128}));
    // Half-transparent red over blue.
    EXPECT_EQ(pixel(*assets.get<Sprite>("over"), 4, 4), (std::array<int, 4>{128, 0, 127, 255}));

    const Sprite& glow = *assets.get<Sprite>("glow");
    // Above any byte value, so the first comparison in the loop passes for whatever the middle
    // holds.
    int last = 256;
    for (int x = 10; x < 20; ++x) {  // brightest in the middle, fading to nothing at the radius
        int a = pixel(glow, x, 10)[3];
        // Strictly less: two equal neighbours would fail, so the glow may have neither a flat core
        // nor a flat tail along this row.
        EXPECT_LT(a, last) << x;
        last = a;
    }
    EXPECT_GT(pixel(glow, 10, 10)[3], 200);
    // This pixel's centre is 9.51 from the middle, past the radius of 9. As the loop demands a
    // strict fall, the pixel before it, 8.51 away, must still have some alpha.
    EXPECT_EQ(pixel(glow, 19, 10)[3], 0);
    EXPECT_EQ(pixel(glow, 0, 0)[3], 0);

    const Sprite& sky = *assets.get<Sprite>("sky");
    // Pixels are sampled at their centres, so the end rows need not hold the pure end colours. A
    // linear blend over 10 rows is 5% along at row 0, about 242 blue and 13 red, which is why the
    // bounds leave room.
    EXPECT_GT(pixel(sky, 1, 0)[2], 200);  // blue on top
    EXPECT_LT(pixel(sky, 1, 0)[0], 30);
    EXPECT_GT(pixel(sky, 1, 9)[0], 200);  // red at the bottom
    EXPECT_EQ(pixel(sky, 1, 9)[3], 255);
}

TEST(SpriteRaster, SpritesKeepTheirSizeAndPointers) {
    auto doc = parse(R"({
        "dot": {"size": [16, 16], "pixelsPerUnit": 100, "pivot": [0, 1],
                "shape": {"type": "circle", "radius": 7}},
        "wall": {"size": [10, 4000], "raster": [10, 16]},
        "shade": {"size": [8, 8]}
    })");
    Assets assets;
    // A sprite the scene already points at (made before any pixels existed).
    Sprite* early = &assets.add<Sprite>("dot", Sprite{});
    DataIssues issues;
    RasterOptions sharp;
    // Twice the pixels for the same size in the world: the checks below compare pixel counts with
    // the doubled values and `size()` with the recipe's own.
    sharp.resolutionScale = 2;
    ASSERT_TRUE(rasterizeSprites(doc, assets, issues, "Sprites", sharp));

    const Sprite* dot = assets.get<Sprite>("dot");
    // The existing object is filled in, not replaced, so pointers taken before the pixels existed
    // stay good.
    EXPECT_EQ(dot, early);
    // 16 pixels become 32 and 100 pixels per unit become 200. The quotient is 0.16 either way, so
    // the scale changes sharpness and not layout.
    EXPECT_EQ(dot->sizePixels, Vec2(32, 32));
    EXPECT_FLOAT_EQ(dot->pixelsPerUnit, 200);
    EXPECT_EQ(dot->size(), Vec2(0.16f, 0.16f));
    EXPECT_EQ(dot->pivot, Vec2(0, 1));
    const Texture* atlas = dot->texture;
    ASSERT_TRUE(atlas);
    EXPECT_EQ(assets.get<Texture>("sprites"), atlas);
    // The uv rectangle spans the sprite's own pixels, without the repeated border around it.
    EXPECT_NEAR(dot->uv.w * atlas->width, 32, 1e-3);

    // A long plain sprite is drawn from a few rows; its size stays what the recipe says.
    const Sprite* wall = assets.get<Sprite>("wall");
    // No pixelsPerUnit is given, and 4000 pixels come out as 40 units, so the default is 100.
    EXPECT_EQ(wall->size(), Vec2(0.1f, 40));
    // The recipe's "raster" asks for 16 rows, doubled to 32 by the scale. Without it the wall
    // would need 8000 rows, far more than an atlas holds.
    EXPECT_NEAR(wall->uv.h * atlas->height, 32, 1e-3);

    // Border pixels are repeated outside a sprite, so stretched solid sprites stay solid to
    // their edges under filtering.
    const Sprite* shade = assets.get<Sprite>("shade");
    int sx = int(std::lround(shade->uv.x * atlas->width));
    int sy = int(std::lround(shade->uv.y * atlas->height));
    int sw = int(std::lround(shade->uv.w * atlas->width));
    // Takes the column left of the sprite, or the one just past its right side when it touches the
    // atlas's left edge and there is no column before it.
    int outside = sx > 0 ? sx - 1 : sx + sw;
    EXPECT_EQ(atlas->rgba[(size_t(sy) * atlas->width + outside) * 4 + 3], 255);

    // Doing it again updates the same atlas and tells the backend to upload it anew.
    const uint32_t id = atlas->id, version = atlas->version;
    // The options are left out this time, so the scale falls back to 1. That is why `dot`, still
    // the same object, measures 16 by 16 below.
    ASSERT_TRUE(rasterizeSprites(doc, assets, issues));
    EXPECT_EQ(assets.get<Texture>("sprites"), atlas);
    EXPECT_EQ(atlas->id, id);
    EXPECT_GT(atlas->version, version);
    EXPECT_EQ(dot->sizePixels, Vec2(16, 16));
}

TEST(SpriteRaster, BadRecipesNameThePlace) {
    struct Case {
        const char* section;
        const char* error;  // the start of the one error
    };
    // An error starts with the path to the bad value: section, sprite, key, and an index for list
    // items. A shape given as a single layer has no index ("shape.inner"), one given as a list
    // does ("shape[0].width"), even with one layer in it. The last case fails on the atlas's size:
    // it has no "raster" entry, so its 4000 rows are really drawn, and 4000 is more than 2048.
    const Case cases[] = {
        {R"({"ring": {"shape": {"type": "ring", "inner": "x", "outer": 4}}})",
         "Sprites.ring.shape.inner: expected a number"},
        {R"({"line": {"shape": [{"type": "polyline", "points": [[0, 0], [1, 1]], "width": "wide"}]}})",
         "Sprites.line.shape[0].width: expected a number"},
        {R"({"x": {"shape": [{"type": "circle", "radius": 2}, {"type": "blob"}]}})",
         "Sprites.x.shape[1].type: unknown shape \"blob\""},
        {R"({"x": {"shape": {"radius": 2}}})", "Sprites.x.shape.type: missing"},
        {R"({"dot": {"shape": {"type": "circle"}}})", "Sprites.dot.shape.radius: missing"},
        {R"({"dot": {"shape": {"type": "circle", "radius": -1}}})",
         "Sprites.dot.shape.radius: must be greater than 0"},
        {R"({"oval": {"shape": {"type": "ellipse", "radii": [3, 0]}}})",
         "Sprites.oval.shape.radii: must be greater than 0"},
        {R"({"ring": {"shape": {"type": "ring", "inner": 5, "outer": 5}}})",
         "Sprites.ring.shape.outer: must be greater than inner"},
        {R"({"arc": {"shape": {"type": "arc", "inner": 1, "outer": 5, "start": 0}}})",
         "Sprites.arc.shape.end: missing"},
        {R"({"tri": {"shape": {"type": "polygon", "points": [[0, 0], [1, 1]]}}})",
         "Sprites.tri.shape.points: needs at least 3 points"},
        {R"({"tri": {"shape": {"type": "polygon", "points": [[0, 0], [1], [2, 2]]}}})",
         "Sprites.tri.shape.points[1]: expected [x, y]"},
        {R"({"dot": {"shape": {"type": "circle", "radius": 2, "color": "white"}}})",
         "Sprites.dot.shape.color: expected a colour"},
        {R"({"dot": {"shape": {"type": "circle", "radius": 2, "mode": "xor"}}})",
         "Sprites.dot.shape.mode: expected \"add\" or \"cut\""},
        {R"({"dot": {"shape": {"type": "glow", "radius": 2, "core": 1}}})",
         "Sprites.dot.shape.core: expected at least 0 and less than 1"},
        {R"({"sky": {"shape": {"type": "gradient", "top": "#FFFFFF"}}})",
         "Sprites.sky.shape.bottom: missing"},
        {R"({"dot": {"size": [0, 4]}})", "Sprites.dot.size: must be greater than 0"},
        {R"({"dot": {"size": [4, 4], "pixelsPerUnit": 0}})",
         "Sprites.dot.pixelsPerUnit: must be greater than 0"},
        {R"({"dot": {"shape": 3}})", "Sprites.dot.shape: expected a layer or a list of layers"},
        {R"({"dot": 3})", "Sprites.dot: expected an object"},
        {R"({"wall": {"size": [10, 4000], "shape": {"type": "rect", "size": [4, 4000]}}})",
         "Sprites.wall: 10x4000 pixels do not fit in a 2048x2048 atlas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        auto doc = nlohmann::json::parse(c.section);
        // A sound sprite beside the broken one shows that an error skips its own sprite and no
        // more. JSON objects are ordered by key, so "good" comes after the broken "arc" and "dot"
        // and before the other names, and both orders are tried.
        doc["good"] = {{"size", {8, 8}}, {"shape", {{"type", "circle"}, {"radius", 3}}}};
        Assets assets;
        DataIssues issues;
        // The result is false as soon as one recipe fails, though other sprites were made, so
        // false doesn't mean that the assets are empty.
        EXPECT_FALSE(rasterizeSprites(doc, assets, issues));
        // Exactly one: a bad value must not set off follow-up errors about the same sprite.
        ASSERT_EQ(issues.errors.size(), 1u) << testing::PrintToString(issues.errors);
        EXPECT_THAT(issues.errors[0], StartsWith(c.error));
        // The rest is still made.
        const Sprite* good = assets.get<Sprite>("good");
        ASSERT_TRUE(good && good->texture);
        // Pixel (4, 4) of an 8x8 sprite is 0.7 from the centre, well inside the radius of 3.
        EXPECT_EQ(pixel(*good, 4, 4)[3], 255);
    }

    DataIssues issues;
    Assets assets;
    EXPECT_FALSE(rasterizeSprites(parse("[1, 2]"), assets, issues));
    EXPECT_THAT(issues.errors, testing::ElementsAre("Sprites: expected an object"));

    // Emptied first, since the error above would make `ok()` false.
    issues = {};
    rasterizeSprites(parse(R"({"dot": {"shape": {"type": "circle", "radius": 2, "size": 1}}})"),
                     assets, issues);
    EXPECT_TRUE(issues.ok());
    // An unknown key is a warning and doesn't count against `ok()`, unlike a missing or bad value.
    EXPECT_THAT(issues.warnings, testing::ElementsAre("Sprites.dot.shape.size: unknown key"));
}

TEST(SpriteAtlas, PackerFitsEverythingWithoutOverlap) {
    std::vector<PackRect> rects;
    // A small generator with a fixed seed gives the same rectangles on every platform, which the
    // standard distributions don't promise, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&](int lo, int hi) {
        // Unsigned arithmetic wraps modulo 2^32 by definition; with a signed type the overflow
        // would be undefined.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so eight are dropped. The +
        // 1 includes `hi`: next(1, 140) picks among 140 values.
        return lo + int((seed >> 8) % uint32_t(hi - lo + 1));
    };
    for (int i = 0; i < 120; ++i) rects.push_back({next(1, 140), next(1, 140)});
    // Two extremes are added on purpose: a single pixel and a strip much wider than it is high.
    rects.push_back({1, 1});
    rects.push_back({300, 7});

    int w = 0, h = 0;
    const int padding = 2;
    // The second round gets the rectangles with the positions of the first still in them, so
    // packing must not depend on what x and y held before.
    for (bool powerOfTwo : {true, false}) {
        SCOPED_TRACE(powerOfTwo);
        ASSERT_TRUE(packAtlas(rects, 2048, padding, w, h, powerOfTwo));
        // True for powers of two: 512 & 511 is 0, while 768 & 767 is 512. Zero would pass as well,
        // but the bounds checked below rule it out. The width keeps this rule in both modes;
        // `powerOfTwo` frees the height.
        EXPECT_EQ(w & (w - 1), 0);
        if (powerOfTwo) {
            EXPECT_EQ(h & (h - 1), 0);
        } else {
            EXPECT_EQ(h % 4, 0);  // rows stay aligned for the upload
        }
        long area = 0, lowest = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            const PackRect& a = rects[i];
            area += long(a.w) * a.h;
            lowest = std::max(lowest, long(a.y + a.h));
            ASSERT_GE(a.x, 0);
            ASSERT_GE(a.y, 0);
            ASSERT_LE(a.x + a.w, w);
            ASSERT_LE(a.y + a.h, h);
            for (size_t j = 0; j < i; ++j) {
                const PackRect& b = rects[j];
                // Two rectangles are apart if at least one axis has a gap of the padding or more.
                // When one ends at x = 10, the next may start at 12 but not at 11. No such gap is
                // asked for at the atlas's own edges.
                bool apart = a.x + a.w + padding <= b.x || b.x + b.w + padding <= a.x ||
                             a.y + a.h + padding <= b.y || b.y + b.h + padding <= a.y;
                ASSERT_TRUE(apart) << i << " and " << j;
            }
        }
        // `area` leaves out the padding, so the factor of 2.5 covers padding, shelf waste and the
        // rounding of the sides.
        EXPECT_LT(double(w) * h, area * 2.5) << "too much wasted: " << w << "x" << h;
        if (!powerOfTwo) {
            // Rounding up to a multiple of 4 adds at most 3 rows: sprites ending at row 509 need a
            // height of 512.
            EXPECT_LT(h - lowest, 4) << "rows below the last sprite";
        }
    }

    // What does not fit is left unplaced, and said so.
    std::vector<PackRect> big = {{60, 60}, {60, 60}, {200, 10}};
    // The second square would need 60 + 2 + 60 = 122, more than 100 both beside and below the
    // first. The third is 200 wide and fits nowhere. The call returns -1, yet the first square
    // keeps its place.
    EXPECT_EQ(packShelves(big, 100, 100, 2), -1);
    EXPECT_GE(big[0].x, 0);
    EXPECT_EQ(big[1].x, -1);  // no room left below the first
    EXPECT_EQ(big[2].x, -1);  // wider than the strip
    // The 200-wide rectangle alone rules out an atlas limited to 64.
    EXPECT_FALSE(packAtlas(big, 64, 2, w, h));
}

TEST(SpriteRaster, GameRecipesFitOneAtlas) {
    DataIssues issues;
    auto data = loadJsonFile(RINGSHOT_SOURCE_DIR "/assets/ringshot.json", issues);
    ASSERT_TRUE(data);
    auto doc = std::optional<nlohmann::json>((*data)["Sprites"]);
    // Scale 2 doubles both sides of a sprite and so takes four times the area; the recipes must
    // fit one atlas at that size too.
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Assets assets;
        RasterOptions options;
        options.resolutionScale = scale;
        ASSERT_TRUE(rasterizeSprites(*doc, assets, issues, "Sprites", options))
            << testing::PrintToString(issues.errors);
        // `issues` is shared by the file's loading and both scales, so a warning from any of them
        // fails here.
        EXPECT_TRUE(issues.warnings.empty()) << testing::PrintToString(issues.warnings);
        const Texture* atlas = assets.get<Texture>("sprites");
        ASSERT_TRUE(atlas);
        EXPECT_TRUE(premultiplied(*atlas));
        for (const char* name : {"ring",
                                 "guard2",
                                 "guard3",
                                 "guard4",
                                 "ball",
                                 "barrier",
                                 "dot",
                                 "guideDot",
                                 "wallMarker",
                                 "circle",
                                 "particle",
                                 "backdrop",
                                 "wall",
                                 "panel",
                                 "button",
                                 "popupRing",
                                 "fillCircle",
                                 "shade",
                                 "hand",
                                 "iconPause",
                                 "iconResume",
                                 "iconRestart",
                                 "iconSettings",
                                 "iconRating",
                                 "iconSocial",
                                 "iconAbout",
                                 "iconSoundOn",
                                 "iconSoundOff",
                                 "iconMusicOn",
                                 "iconMusicOff",
                                 "iconVibrationOn",
                                 "iconVibrationOff",
                                 "iconClose"}) {
            // Looked up by name, so a recipe that was renamed or removed shows up here as a null
            // sprite.
            const Sprite* s = assets.get<Sprite>(name);
            ASSERT_TRUE(s) << name;
            EXPECT_EQ(s->texture, atlas) << name;
        }
        // Each guard is one arc centred on +x, from -360/2N + gap/2 to 360/2N - gap/2 (its
        // collider's span): the middle is drawn, the next guard's middle and the gap are not.
        for (int n : {2, 3, 4}) {
            const Sprite& g = *assets.get<Sprite>("guard" + std::to_string(n));
            // Alpha at an angle on a circle of 0.6 units around the sprite's centre. The radius is
            // scaled by pixelsPerUnit, so the same spot is read at both scales; y is subtracted
            // because rows count downwards while angles turn upwards.
            auto at = [&](float degrees) {
                float r = 0.6f * g.pixelsPerUnit, a = degrees * kPi / 180;
                int x = int(g.sizePixels.x / 2 + r * std::cos(a));
                int y = int(g.sizePixels.y / 2 - r * std::sin(a));
                return pixel(g, x, y)[3];
            };
            // For three guards the arc reaches from -60 to 60 degrees less half a gap at either
            // end: 0 is its middle, 120 the middle of the next guard, and 60 the middle of the
            // gap.
            EXPECT_EQ(at(0), 255) << n;
            EXPECT_EQ(at(360.0f / n), 0) << n;
            EXPECT_EQ(at(180.0f / n), 0) << n;  // the gap between guards
        }
    }
}

TEST(SpriteAtlas, SpritesSplitOverTwoAtlasesDrawAsInOne) {
    DataIssues issues;
    auto data = loadJsonFile(RINGSHOT_SOURCE_DIR "/assets/ringshot.json", issues);
    ASSERT_TRUE(data);
    const nlohmann::json& section = (*data)["Sprites"];
    RasterOptions options;
    options.resolutionScale = 2;
    Assets one;
    // The reference: the whole section drawn in one go into one atlas, at the same scale as the
    // split version.
    ASSERT_TRUE(rasterizeSprites(section, one, issues, "Sprites", options));

    std::vector<sprite_recipe::Recipe> recipes, first, late;
    ASSERT_TRUE(readSpriteRecipes(section, issues, "Sprites", recipes));
    ASSERT_EQ(recipes.size(), section.size());
    // Recipes 0, 3, 6 and so on go to the first atlas, the rest to the late one. They are copied,
    // because the loops below still need the names after both lists have been moved away.
    for (size_t i = 0; i < recipes.size(); ++i) (i % 3 ? late : first).push_back(recipes[i]);
    Assets two;
    options.powerOfTwo = false;
    SpriteAtlas a(std::move(first), two, issues, options);
    // Assets are found by type and name, so the second atlas needs a name of its own to stay apart
    // from the first, which has already been built with the default one.
    options.atlasName = "late";
    SpriteAtlas b(std::move(late), two, issues, options);
    ASSERT_TRUE(issues.ok()) << testing::PrintToString(issues.errors);

    // Placed, not drawn: every sprite has its size and its atlas, which has no pixels yet.
    for (const auto& r : recipes) {
        const Sprite* s = two.get<Sprite>(r.name);
        ASSERT_TRUE(s) << r.name;
        // Sizes are known as soon as the atlas is packed, so a sprite can be laid out before its
        // pixels exist.
        EXPECT_EQ(s->sizePixels, one.get<Sprite>(r.name)->sizePixels) << r.name;
        EXPECT_TRUE(s->texture == &a.texture() || s->texture == &b.texture()) << r.name;
    }
    EXPECT_TRUE(a.texture().rgba.empty());
    a.draw();
    EXPECT_FALSE(a.texture().rgba.empty());
    // Drawing the first atlas leaves the second untouched, so the two can be drawn at different
    // times.
    EXPECT_TRUE(b.texture().rgba.empty());
    b.draw();
    EXPECT_EQ(b.texture().height % 4, 0);

    for (const auto& r : recipes) {
        const Sprite& s1 = *one.get<Sprite>(r.name);
        const Sprite& s2 = *two.get<Sprite>(r.name);
        // Taken from the uv rectangle and not from `sizePixels`, which can be larger: a sprite
        // with a "raster" entry is drawn from fewer pixels than its size says.
        const int w = int(std::lround(s1.uv.w * s1.texture->width));
        const int h = int(std::lround(s1.uv.h * s1.texture->height));
        // The sprites lie at different places in their atlases, so they are compared through
        // coordinates counted from their own corners. The match is exact, without tolerance: where
        // a sprite is packed must not change its pixels.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(pixel(s1, x, y), pixel(s2, x, y)) << r.name << " at " << x << ", " << y;
    }
}
