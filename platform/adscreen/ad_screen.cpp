#include "platform/adscreen/ad_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/font.h"
#include "platform/text_layout.h"

namespace platform {

namespace {

// The layout is drawn for a 1080 x 1920 portrait screen and scaled to fit the real one, centred.
constexpr float kRefWidth = 1080, kRefHeight = 1920;

// The shapes texture: three square cells side by side, each a distance field.
constexpr int kCell = 128;
constexpr int kCells = 3;
enum ShapeCell { kDisc = 0, kCross = 1, kTick = 2 };
// The disc's radius in texels: the cell less half the distance range and a texel, so its edge
// never reaches the cell's border.
constexpr float kDiscRadius = kCell / 2 - AdScreen::kShapeDistanceRange / 2 - 2;

// Quads in the busiest frame of the card, texts aside from the unit id, with room to spare.
constexpr size_t kQuadBudget = 400;

constexpr Color kInterstitialBackground{0.25f, 0.42f, 0.95f, 1};
constexpr Color kRewardedBackground{0.49f, 0.32f, 0.89f, 1};
constexpr Color kInk{0.13f, 0.15f, 0.30f, 1};
constexpr Color kMutedInk{0.45f, 0.47f, 0.60f, 1};
constexpr Color kBadge{1.0f, 0.80f, 0.22f, 1};
constexpr Color kSky{0.80f, 0.92f, 1.0f, 1};
constexpr Color kSun{1.0f, 0.80f, 0.22f, 1};
constexpr Color kHalo{1.0f, 0.90f, 0.55f, 0.6f};
constexpr Color kFarHill{0.36f, 0.76f, 0.47f, 1};
constexpr Color kNearHill{0.45f, 0.85f, 0.52f, 1};
constexpr Color kGround{0.30f, 0.70f, 0.42f, 1};
constexpr Color kRing{1.0f, 0.46f, 0.30f, 1};
constexpr Color kBall{0.95f, 0.30f, 0.45f, 1};
constexpr Color kTrack{0.90f, 0.89f, 0.96f, 1};
constexpr Color kEarned{0.20f, 0.72f, 0.44f, 1};

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a, ap = p - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0;
    const Vec2 d = ap - ab * t;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Signed distance in texels, positive inside; p from the cell's centre, y up.
float shapeDistance(int cell, Vec2 p) {
    constexpr float kStroke = 9;  // half the width of the cross's and the tick's strokes
    switch (cell) {
        case kDisc:
            return kDiscRadius - std::sqrt(p.x * p.x + p.y * p.y);
        case kCross:
            return kStroke - std::min(distanceToSegment(p, {-30, -30}, {30, 30}),
                                      distanceToSegment(p, {-30, 30}, {30, -30}));
        default:
            return kStroke - std::min(distanceToSegment(p, {-34, 2}, {-12, -20}),
                                      distanceToSegment(p, {-12, -20}, {34, 26}));
    }
}

// Its size only: the pixels are drawn when the first ad opens (drawShapes), as most games
// start without one.
Texture makeShapes() {
    Texture t;
    t.name = "ad screen shapes";
    t.id = Texture::nextId();
    t.width = kCell * kCells;
    t.height = kCell;
    t.sdf = true;
    return t;
}

void drawShapes(Texture& t) {
    t.rgba.resize(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4);
    for (int row = 0; row < t.height; ++row)
        for (int x = 0; x < t.width; ++x) {
            const int cell = x / kCell;
            const Vec2 p{x % kCell + 0.5f - kCell / 2.0f, kCell / 2.0f - (row + 0.5f)};
            const float v = std::clamp(
                0.5f + shapeDistance(cell, p) / AdScreen::kShapeDistanceRange, 0.0f, 1.0f);
            const auto byte = static_cast<uint8_t>(v * 255 + 0.5f);
            uint8_t* px = &t.rgba[(static_cast<size_t>(row) * t.width + x) * 4];
            px[0] = px[1] = px[2] = px[3] = byte;
        }
    ++t.version;
}

float easeOut(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

// Writes quads into the UI list. Positions go through `m` (a uniform scale and a move). Colours
// are taken `mix` of the way from `base` and their alpha scaled by `alpha`.
struct Painter {
    Painter(std::vector<DrawQuad>& list, const Texture& shapeTexture)
        : out(list), shapes(shapeTexture) {}
    std::vector<DrawQuad>& out;
    const Texture& shapes;
    float alpha = 1;
    float mix = 1;
    Color base;
    Affine2 m;
    float mScale = 1;

    void quad(const Texture* texture, DrawMaterial material, const Vec2 (&pos)[4],
              const Vec2 (&uv)[4], Color color, float softness = 0) {
        if (color.a * alpha <= 0) return;
        DrawQuad& q = appendQuad(out, texture, material, pos, uv, m);
        q.color = {base.r + (color.r - base.r) * mix, base.g + (color.g - base.g) * mix,
                   base.b + (color.b - base.b) * mix, color.a * alpha};
        q.sortKey = std::numeric_limits<int32_t>::max();
        q.sequence = static_cast<uint32_t>(out.size());
        q.sdfSoftness = softness;
    }

    void rect(Rect r, Color color) {
        if (r.w <= 0 || r.h <= 0) return;
        const Vec2 pos[4] = {
            {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        quad(nullptr, DrawMaterial::Sprite, pos, uv, color);
    }

    // Part of a shape cell: r in local units, (t0, t1) the texels it shows, from the cell's
    // lower-left corner, y up. k: local units per texel.
    void shape(int cell, Rect r, Vec2 t0, Vec2 t1, float k, Color color) {
        if (r.w <= 0 || r.h <= 0) return;
        const float w = static_cast<float>(shapes.width), h = static_cast<float>(shapes.height);
        const float u0 = (cell * kCell + t0.x) / w, u1 = (cell * kCell + t1.x) / w;
        const float v0 = 1 - t0.y / h, v1 = 1 - t1.y / h;
        const Vec2 pos[4] = {
            {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        const Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        const float screenPerTexel = k * mScale;
        quad(&shapes, DrawMaterial::SdfText, pos, uv, color,
             screenPerTexel > 0 ? 1 / screenPerTexel : 0);
    }

    // A whole cell (cross, tick) centred at c, the cell `size` across.
    void icon(int cell, Vec2 c, float size, Color color) {
        const float half = size / 2;
        shape(cell, {c.x - half, c.y - half, size, size}, {0, 0}, {kCell, kCell}, size / kCell,
              color);
    }

    enum Corners : uint8_t { kLowerLeft = 1, kLowerRight = 2, kUpperRight = 4, kUpperLeft = 8 };

    // A rectangle with rounded corners: quarter discs at the corners, the disc's edge stretched
    // along the sides, a plain middle.
    void roundRect(Rect r, float radius, Color color, uint8_t corners = 15) {
        radius = std::min({radius, r.w / 2, r.h / 2});
        if (radius < 0.5f || corners == 0) return rect(r, color);
        const float k = radius / kDiscRadius;
        const float e = k * kCell / 2;  // from a corner's centre to its cell's edge
        constexpr float c = kCell / 2.0f;
        const float x0 = r.x + radius, x1 = r.x + r.w - radius;
        const float y0 = r.y + radius, y1 = r.y + r.h - radius;
        rect({x0, y0, x1 - x0, y1 - y0}, color);
        shape(kDisc, {x0, y0 - e, x1 - x0, e}, {c, 0}, {c, c}, k, color);  // bottom
        shape(kDisc, {x0, y1, x1 - x0, e}, {c, c}, {c, kCell}, k, color);  // top
        shape(kDisc, {x0 - e, y0, e, y1 - y0}, {0, c}, {c, c}, k, color);  // left
        shape(kDisc, {x1, y0, e, y1 - y0}, {c, c}, {kCell, c}, k, color);  // right
        auto corner = [&](uint8_t which, float cx, float cy, float sx, float sy) {
            if (corners & which) {
                const Rect cellPart{sx < 0 ? cx - e : cx, sy < 0 ? cy - e : cy, e, e};
                shape(kDisc, cellPart, {sx < 0 ? 0 : c, sy < 0 ? 0 : c},
                      {sx < 0 ? c : kCell, sy < 0 ? c : kCell}, k, color);
            } else {
                rect({sx < 0 ? r.x : cx, sy < 0 ? r.y : cy, radius, radius}, color);
            }
        };
        corner(kLowerLeft, x0, y0, -1, -1);
        corner(kLowerRight, x1, y0, 1, -1);
        corner(kUpperRight, x1, y1, 1, 1);
        corner(kUpperLeft, x0, y1, -1, 1);
    }

    void disc(Vec2 c, float radius, Color color) {
        roundRect({c.x - radius, c.y - radius, 2 * radius, 2 * radius}, radius, color);
    }

    void sprite(const Sprite& s, Vec2 c, float size, Color color) {
        const float half = size / 2;
        const Rect& u = s.uv;
        const Vec2 pos[4] = {{c.x - half, c.y - half},
                             {c.x + half, c.y - half},
                             {c.x + half, c.y + half},
                             {c.x - half, c.y + half}};
        const Vec2 uv[4] = {{u.x, u.y + u.h}, {u.x + u.w, u.y + u.h}, {u.x + u.w, u.y}, {u.x, u.y}};
        quad(s.texture, DrawMaterial::Sprite, pos, uv, color);
    }
};

// One line of text in the UI font. The font lacks a few typographic marks the ad uses; those
// are drawn from the shapes when it has no glyph for them.
constexpr uint32_t kEmDash = 0x2014, kMiddleDot = 0x00B7;

bool drawnAsShape(const Font& f, uint32_t cp) {
    return (cp == kEmDash || cp == kMiddleDot) && !f.find(cp);
}

float advanceOf(const Font& f, uint32_t cp, float size) {
    if (drawnAsShape(f, cp)) return (cp == kEmDash ? 1.0f : 0.45f) * size;
    return f.advance(cp, size);
}

float textWidth(const Font& f, std::string_view text, float size) {
    TextCursor cur(text, false, size, Color::white());
    return breakLine(f, cur, std::numeric_limits<float>::infinity(), advanceOf).width;
}

// The size at which the text fits maxWidth, no larger than `size`.
float fitted(const Font& f, std::string_view text, float size, float maxWidth) {
    const float w = textWidth(f, text, size);
    return w > maxWidth && w > 0 ? size * maxWidth / w : size;
}

// Draws text on a baseline; `anchor` 0 puts its left end at x, 0.5 its middle, 1 its right end.
void drawText(Painter& p, const Font* f, std::string_view text, float x, float baseline, float size,
              Color color, float anchor = 0.5f) {
    if (!f || !f->atlas || f->baseSize <= 0 || size <= 0) return;
    const float k = f->scale(size);
    const TextCursor start(text, false, size, color);
    TextCursor cur = start;
    const TextLine line = breakLine(*f, cur, std::numeric_limits<float>::infinity(), advanceOf);
    // Where the marks drawn as shapes sit: half way up a lower-case letter.
    const Glyph* ex = f->find('x');
    const float middle = ex ? baseline + (ex->bearing.y - ex->size.y / 2) * k : baseline + size / 4;
    const float softness = k * p.mScale > 0 ? 1 / (k * p.mScale) : 0;
    auto drawGlyph = [&](const PlacedGlyph& g, const TextCursor&) {
        if (drawnAsShape(*f, g.codepoint)) {
            if (g.codepoint == kEmDash) {
                const float thick = 0.085f * size, inset = 0.1f * size;
                p.roundRect({g.x + inset, middle - thick / 2, g.advance - 2 * inset, thick},
                            thick / 2, color);
            } else {
                p.disc({g.x + g.advance / 2, middle}, 0.06f * size, color);
            }
        } else if (g.glyph) {
            p.quad(f->atlas, DrawMaterial::SdfText, g.pos, g.uv, color, softness);
        }
    };
    walkLine(*f, start, line.end, lineStart(x, 0, line.width, anchor), baseline, drawGlyph,
             advanceOf);
}

}  // namespace

AdScreen::AdScreen(AdScreenOptions options) : options_(options), shapes_(makeShapes()) {
    unitId_.reserve(64);
    unitLine_.reserve(128);
    setWords(words_);
}

void AdScreen::setWords(const AdScreenWords& words) {
    words_ = words;
    const std::string& w = words_.rewardIn;
    const size_t at = w.find("{seconds}");
    countdownBefore_ = w.substr(0, at);
    countdownAfter_ = at == std::string::npos ? std::string() : w.substr(at + 9);
}

void AdScreen::open(AdFormat format, std::string_view unitId) {
    if (shapes_.rgba.empty()) drawShapes(shapes_);
    open_ = true;
    format_ = format;
    unitId_.assign(unitId);
    unitLine_.assign(format == AdFormat::Rewarded ? words_.rewardedUnit : words_.interstitialUnit);
    unitLine_.append(unitId);
    shownFor_ = 0;
    pressed_ = false;
}

void AdScreen::close() {
    open_ = false;
    pressed_ = false;
}

void AdScreen::setScreenSize(Vec2 pixels) {
    if (pixels.x > 0 && pixels.y > 0) screen_ = pixels;
}

void AdScreen::advance(float realDt) {
    if (open_ && realDt > 0) shownFor_ += realDt;
}

bool AdScreen::rewardEarned() const {
    return open_ && format_ == AdFormat::Rewarded && shownFor_ >= options_.rewardSeconds;
}

int AdScreen::secondsLeft() const {
    if (!open_ || format_ != AdFormat::Rewarded || rewardEarned()) return 0;
    return std::max(1, static_cast<int>(std::ceil(options_.rewardSeconds - shownFor_)));
}

float AdScreen::opacity() const {
    if (!open_) return 0;
    return options_.fadeSeconds > 0 ? std::clamp(shownFor_ / options_.fadeSeconds, 0.0f, 1.0f) : 1;
}

float AdScreen::scale() const { return std::min(screen_.x / kRefWidth, screen_.y / kRefHeight); }

// The button sits in the screen's own top-right corner, whatever its shape.
constexpr float kCloseInset = 96, kCloseRadius = 52, kCloseReach = 84;

Rect AdScreen::closeButton() const {
    const float s = scale();
    const Vec2 c{screen_.x - kCloseInset * s, screen_.y - kCloseInset * s};
    const float reach = kCloseReach * s;
    return {c.x - reach, c.y - reach, 2 * reach, 2 * reach};
}

void AdScreen::pointerPress(Vec2 screen) { pressed_ = open_ && closeButton().contains(screen); }

AdScreenAction AdScreen::pointerRelease(Vec2 screen) {
    const bool armed = pressed_;
    pressed_ = false;
    if (!open_ || !armed || !closeButton().contains(screen)) return AdScreenAction::None;
    return closeButtonAction();
}

AdScreenAction AdScreen::tap(Vec2 screen) {
    pointerPress(screen);
    return pointerRelease(screen);
}

AdScreenAction AdScreen::backKey() { return open_ ? closeButtonAction() : AdScreenAction::None; }

AdScreenAction AdScreen::closeButtonAction() {
    const AdScreenAction action =
        rewardEarned() ? AdScreenAction::EarnReward : AdScreenAction::Close;
    close();
    return action;
}

void AdScreen::draw(DrawList& list, const Font* font, const Sprite* closeIcon) const {
    if (!open_) return;
    const float W = screen_.x, H = screen_.y, s = scale();
    // The fade comes in two halves: the backdrop over the game, then the card's colours out of
    // the backdrop's. Fading the card's alpha instead would show its overlapping shapes
    // through each other.
    const float fade = opacity();
    const float backdrop = easeOut(fade * 2), emerge = easeOut(fade * 2 - 1);
    const bool rewarded = format_ == AdFormat::Rewarded;
    const Color background = rewarded ? kRewardedBackground : kInterstitialBackground;

    // Room for the busiest frame at once, so the list does not grow again as the texts change.
    list.ui.reserve(list.ui.size() + kQuadBudget + unitLine_.size());
    Painter p(list.ui, shapes_);
    p.alpha = backdrop;

    // The backdrop fills the whole screen, with two soft bubbles for depth.
    p.rect({0, 0, W, H}, background);
    p.disc({W * 0.08f, H * 0.9f}, 260 * s, Color{1, 1, 1, 0.07f});
    p.disc({W * 0.95f, H * 0.14f}, 340 * s, Color{1, 1, 1, 0.07f});

    if (emerge <= 0) return;
    p.alpha = 1;
    p.mix = emerge;
    p.base = background;

    // Everything else grows into place as it comes, about the screen's centre.
    const float zoom = 0.94f + 0.06f * emerge;
    const Vec2 centre{W / 2, H / 2};
    const Affine2 settle{zoom, 0, 0, zoom, centre.x * (1 - zoom), centre.y * (1 - zoom)};

    // Screen-anchored: the badge top-left and the close button top-right.
    p.m = settle;
    p.mScale = zoom;
    const float topRow = H - kCloseInset * s;
    {
        const char* badge = words_.badge.c_str();
        const float size = 34 * s;
        const float w = (font ? textWidth(*font, badge, size) : 120 * s) + 48 * s;
        p.roundRect({40 * s, topRow - 32 * s, w, 64 * s}, 32 * s, kBadge);
        drawText(p, font, badge, 40 * s + w / 2, topRow - 12 * s, size, kInk);
    }
    {
        const Vec2 c{W - kCloseInset * s, topRow};
        const bool earned = rewardEarned();
        // Before the reward a rewarded ad's button is there but quiet; it pops when earned.
        const bool quiet = rewarded && !earned;
        float pop = 1;
        if (rewarded && earned) {
            const float t = std::clamp((shownFor_ - options_.rewardSeconds) / 0.3f, 0.0f, 1.0f);
            pop = 1 + 0.25f * std::sin(t * kPi);
        }
        const float r = kCloseRadius * s * pop;
        if (!quiet) p.disc({c.x, c.y - 6 * s}, r, Color{0, 0, 0, 0.12f});
        p.disc(c, r, quiet ? Color{1, 1, 1, 0.28f} : Color::white());
        const Color cross = quiet ? Color::white() : kInk;
        if (closeIcon && closeIcon->texture)
            p.sprite(*closeIcon, c, r * 1.6f, cross);
        else
            p.icon(kCross, c, r * 1.3f, cross);
    }

    // The rest is laid out on the 1080 x 1920 page, fitted and centred.
    const float ox = (W - kRefWidth * s) / 2, oy = (H - kRefHeight * s) / 2;
    p.m = settle * Affine2{s, 0, 0, s, ox, oy};
    p.mScale = zoom * s;

    const char* title = (rewarded ? words_.rewardedTitle : words_.title).c_str();
    if (font) {
        drawText(p, font, title, 540, 1580, fitted(*font, title, 88, 960), Color::white());
        drawText(p, font, unitLine_, 540, 1500, fitted(*font, unitLine_, 38, 960),
                 Color{1, 1, 1, 0.85f});
    }

    // The card, on a soft shadow.
    const Rect card{90, 330, 900, 1090};
    p.roundRect({card.x, card.y - 14, card.w, card.h}, 56, Color{0.05f, 0.05f, 0.2f, 0.18f});
    p.roundRect(card, 56, Color::white());

    // The illustration: a sunny landscape with a ball flying at a ring.
    const Rect art{130, 640, 820, 740};
    p.roundRect(art, 36, kSky);
    p.disc({790, 1250}, 122, kHalo);
    p.disc({790, 1250}, 82, kSun);
    p.roundRect({200, 1232, 250, 64}, 32, Color::white());
    p.disc({270, 1290}, 48, Color::white());
    p.disc({342, 1303}, 58, Color::white());
    p.disc({402, 1280}, 40, Color::white());
    // Hills, their lower halves hidden by the ground drawn after them.
    p.disc({720, 850}, 205, kFarHill);
    p.disc({330, 840}, 180, kNearHill);
    p.roundRect({art.x, art.y, art.w, 200}, 36, kGround,
                Painter::kLowerLeft | Painter::kLowerRight);
    p.disc({590, 1130}, 72, kRing);
    p.disc({590, 1130}, 48, kSky);
    const Vec2 ball{252, 1028};
    for (int i = 1; i <= 6; ++i) {
        const float t = i / 7.0f;
        // A parabola from the ball to the ring's near side, peaking above both.
        const float x = ball.x + (530 - ball.x) * t;
        const float y = ball.y + (1130 - ball.y) * t + 260 * t * (1 - t);
        p.disc({x, y}, 10 - i * 0.6f, Color{1, 1, 1, 0.95f - i * 0.08f});
    }
    p.disc(ball, 28, kBall);

    char countdown[128];
    if (rewarded) {
        const bool earned = rewardEarned();
        const float progress = options_.rewardSeconds > 0
                                   ? std::clamp(shownFor_ / options_.rewardSeconds, 0.0f, 1.0f)
                                   : 1;
        if (earned) {
            const char* done = words_.earned.c_str();
            const float size = 58;
            const float w = font ? textWidth(*font, done, size) : 0;
            const float left = 540 - (w + 84) / 2;
            p.disc({left + 30, 550}, 30, kEarned);
            p.icon(kTick, {left + 30, 550}, 56, Color::white());
            drawText(p, font, done, left + 84, 530, size, kEarned, 0);
        } else {
            std::snprintf(countdown, sizeof countdown, "%s%d%s", countdownBefore_.c_str(),
                          secondsLeft(), countdownAfter_.c_str());
            drawText(p, font, countdown, 540, 530, 58, kInk);
        }
        const Rect track{170, 420, 740, 32};
        p.roundRect(track, 16, kTrack);
        if (progress > 0)
            p.roundRect({track.x, track.y, std::max(track.h, track.w * progress), track.h}, 16,
                        earned ? kEarned : kRewardedBackground);
        drawText(p, font, (earned ? words_.collect : words_.lost).c_str(), 540, 230, 36,
                 Color{1, 1, 1, 0.85f});
    } else {
        drawText(p, font, words_.advertiser.c_str(), 540, 540, 56, kInk);
        drawText(p, font, words_.standIn.c_str(), 540, 465, 34, kMutedInk);
        drawText(p, font, words_.back.c_str(), 540, 230, 36, Color{1, 1, 1, 0.85f});
    }
}

bool applyAdScreenAction(AdScreenAction action, SimulatedAdNetwork& network) {
    switch (action) {
        case AdScreenAction::None:
            return false;
        case AdScreenAction::Close:
            return network.closeShown();
        case AdScreenAction::EarnReward:
            return network.earnReward();
    }
    return false;
}

}  // namespace platform
