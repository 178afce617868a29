// The UI: canvases, rectangles, graphics, input and drawing. Sections, in order:
//   1. helpers: canvas lookup, layout rectangles, pivots, fills
//   2. Canvas: the scale of a canvas on the screen
//   3. RectTransform: anchors, pivots and placing in the parent
//   4. CanvasGroup, graphics: what animations set, texts and images
//   5. UISystem: layout, hit testing, presses and taps, buttons reachable and visible
//   6. drawing: the canvases' draw list

#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine.h"
#include "platform/font.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/text_layout.h"

namespace platform {

namespace {

// Measured from the baseline, so a corner 10 units above it moves 2 to the right and one 5 units
// below it moves 1 to the left; the baseline itself stays put.
constexpr float kItalicSlant = 0.2f;  // horizontal shift per unit of height above the baseline
constexpr float kBoldOffset = 0.04f;  // second pass offset, in font sizes

// Climbs from the object itself to the top of the tree and keeps overwriting the result, so the
// enabled canvas nearest the top wins. Disabled canvases are passed over; null means there is none
// on the path.
Canvas* outermostCanvas(const GameObject& o) {
    Canvas* found = nullptr;
    for (const GameObject* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>(); c && c->enabled) found = c;
    return found;
}

// Recurses up to the root and places each rectangle in its parent's on the way back down. The
// root's own RectTransform is ignored, as in layoutTree. With a null root the climb ends at the
// topmost object, which is then placed in a rectangle of rootSize. Rotation and scale play no
// part.
Rect layoutRect(const GameObject& o, const GameObject* root, Vec2 rootSize) {
    if (&o == root) return {0, 0, rootSize.x, rootSize.y};
    Rect parent =
        o.parent() ? layoutRect(*o.parent(), root, rootSize) : Rect{0, 0, rootSize.x, rootSize.y};
    // An object without a RectTransform passes its parent's rectangle on to its children
    // unchanged.
    const auto* rt = o.getComponent<RectTransform>();
    return rt ? rt->placeIn(parent) : parent;
}

// The object's own rotation and scale about a point of its parent's space.
Affine2 aboutPivot(const GameObject& o, Vec2 p) {
    float r = o.localRotation();
    Vec2 s = o.localScale().xy();
    if (r == 0 && s.x == 1 && s.y == 1) return {};
    // Read right to left: p goes to the origin, the turn and scale happen there, then p goes back,
    // so p itself does not move. With p = (10, 0) and scale 2, the point (12, 0) becomes (2, 0),
    // (4, 0), then (14, 0).
    return Affine2::trs(p, r, s) * Affine2::trs(-p, 0, {1, 1});
}

// Depth-first search that compares addresses and never dereferences wanted, so the caller may ask
// about a pointer whose object is already gone.
bool containsObject(const std::vector<GameObject*>& list, const GameObject* wanted) {
    for (const GameObject* o : list)
        if (o == wanted || containsObject(o->children(), wanted)) return true;
    return false;
}

// A point of a normalised rectangle to a texture coordinate (textures run y down).
Vec2 uvAt(const Rect& uv, float u, float v) { return {uv.x + u * uv.w, uv.y + (1 - v) * uv.h}; }

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Holds what the quads of one node have in common. It keeps references to the output list, the
// transform and the sequence counter, so it must not outlive them; drawNode makes one on its stack
// for each node.
struct QuadSink {
    std::vector<DrawQuad>& out;
    const Affine2& toScreen;
    int32_t sortKey;
    uint32_t& sequence;

    void push(const Texture* texture, DrawMaterial material, const Vec2 (&pos)[4],
              const Vec2 (&uv)[4], Color color, float softness = 0) {
        // The reference points into out and is good until the next quad is appended, so the fields
        // are filled in right away.
        DrawQuad& q = appendQuad(out, texture, material, pos, uv, toScreen);
        q.color = color;
        q.sortKey = sortKey;
        // The counter runs on across nodes and canvases, which leaves every quad with its place in
        // drawing order even where sort keys are equal.
        q.sequence = sequence++;
        q.sdfSoftness = softness;
    }
    // The part (u0, v0)..(u1, v1) of a rectangle, in its normalised coordinates.
    void pushPart(const Texture* texture, const Rect& r, const Rect& uv, float u0, float v0,
                  float u1, float v1, Color color) {
        // Position and texture are cut by the same fractions, so a partial fill crops the image
        // and does not squeeze it: u1 = 0.25 on a rectangle 200 wide draws 50 units showing the
        // left quarter of uv.
        const Vec2 pos[4] = {{r.x + u0 * r.w, r.y + v0 * r.h},
                             {r.x + u1 * r.w, r.y + v0 * r.h},
                             {r.x + u1 * r.w, r.y + v1 * r.h},
                             {r.x + u0 * r.w, r.y + v1 * r.h}};
        const Vec2 tex[4] = {uvAt(uv, u0, v0), uvAt(uv, u1, v0), uvAt(uv, u1, v1),
                             uvAt(uv, u0, v1)};
        push(texture, DrawMaterial::Sprite, pos, tex, color);
    }
};

// Radial fill: one triangle (a quad with its last corner repeated) per eighth of a turn, each
// running from the centre to a straight piece of the border, so the cut edge is exact.
void pushRadial(QuadSink& sink, const Texture* texture, const Rect& r, const Rect& uv, float amount,
                bool clockwise, Color color) {
    // Direction from the centre to the edge of the unit square, with angle 0 pointing up. Dividing
    // by the larger component stretches the unit vector onto the border: a clockwise 45 degrees
    // gives (1, 1), 90 degrees gives (1, 0.5). Sine and cosine are never both zero, so m is
    // positive.
    auto border = [&](float angle) {
        float dx = std::sin(angle) * (clockwise ? 1.0f : -1.0f), dy = std::cos(angle);
        float m = std::max(std::fabs(dx), std::fabs(dy));
        return Vec2{0.5f + 0.5f * dx / m, 0.5f + 0.5f * dy / m};
    };
    auto at = [&](Vec2 n) { return Vec2{r.x + n.x * r.w, r.y + n.y * r.h}; };
    const float total = amount * 2 * kPi;
    const Vec2 c{0.5f, 0.5f};
    for (int k = 0; k < 8; ++k) {
        // Pieces start at multiples of 45 degrees, so the square's corners fall on piece ends and
        // no chord cuts one off. For amount 0.3 the total is 1.885 radians: two full pieces, a
        // third from 1.571 to 1.885, and the fourth, starting at 2.356, stops the loop.
        float a0 = k * kPi / 4;
        if (a0 >= total) break;
        float a1 = std::min((k + 1) * kPi / 4, total);
        Vec2 p0 = border(a0), p1 = border(a1);
        const Vec2 pos[4] = {at(c), at(p0), at(p1), at(p1)};
        const Vec2 tex[4] = {uvAt(uv, c.x, c.y), uvAt(uv, p0.x, p0.y), uvAt(uv, p1.x, p1.y),
                             uvAt(uv, p1.x, p1.y)};
        sink.push(texture, DrawMaterial::Sprite, pos, tex, color);
    }
}

}  // namespace

// ---------------- Canvas ----------------

float Canvas::scaleFactor() const {
    Vec2 screen = engine().screenSize();
    // A size of zero or less has no usable ratio or logarithm; a scale of 1 keeps size() and the
    // divisions in the layout finite.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1;
    // The smaller ratio leaves the canvas at least as large as the reference on both axes. With a
    // 1080x1080 reference on a 1080x1920 screen the scale is 1 and the canvas is 1080x1920.
    if (expand) return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    float logW = std::log2(screen.x / referenceResolution.x);
    float logH = std::log2(screen.y / referenceResolution.y);
    // Blending the logarithms treats doubling and halving alike: width ratio 2 and height ratio
    // 0.5 at a match of 0.5 give logs 1 and -1, so the scale is 1, where a plain average would
    // give 1.25. Match 0 follows the width, 1 the height.
    return std::exp2(logW + (logH - logW) * clamp01(matchWidthOrHeight));
}

// The screen expressed in canvas units: 2160 pixels at scale 2 are 1080 units. It depends on the
// current screen size, so it is worked out on each call.
Vec2 Canvas::size() const { return engine().screenSize() / scaleFactor(); }

// The UI system keeps a raw pointer to the canvas from here on, so onDestroy has to take it out
// again.
void Canvas::awake() { engine().ui().addCanvas(*this); }
void Canvas::onDestroy() { engine().ui().removeCanvas(*this); }

// ---------------- RectTransform ----------------

Rect RectTransform::placeIn(const Rect& parent) const {
    // lo and hi are the anchor points in the parent. sizeDelta is added to their distance: with
    // both anchors at one point it is the whole size, with anchors apart it is a margin. Parent
    // 400 wide, anchors 0 and 1, sizeDelta -20, pivot 0.5 and no offset: width 380, pivot at 200,
    // left edge at 10.
    Vec2 lo{parent.x + anchorMin.x * parent.w, parent.y + anchorMin.y * parent.h};
    Vec2 hi{parent.x + anchorMax.x * parent.w, parent.y + anchorMax.y * parent.h};
    Vec2 size{hi.x - lo.x + sizeDelta.x, hi.y - lo.y + sizeDelta.y};
    Vec2 at{lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x,
            lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y};
    return {at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y};
}

// Worked out from the tree on every call and not read from the UI system's nodes, so it is current
// even between layouts. Without a canvas above, the object is placed in the screen's size in
// pixels.
Rect RectTransform::canvasRect() const {
    const GameObject& o = gameObject();
    const Canvas* c = outermostCanvas(o);
    return layoutRect(o, c ? &c->gameObject() : nullptr, c ? c->size() : engine().screenSize());
}

// The same size with the pivot as the origin: 200x100 with a centred pivot gives (-100, -50, 200,
// 100).
Rect RectTransform::rect() const {
    Rect r = canvasRect();
    return {-pivot.x * r.w, -pivot.y * r.h, r.w, r.h};
}

// Writes the fields without marking the layout dirty. The change shows because processInput and
// buildDrawList lay everything out afresh.
bool RectTransform::animate(std::string_view property, const float* v, int count) {
    if (count < 2) return false;
    if (property == "position" || property == "anchoredPosition") {
        anchoredPosition = {v[0], v[1]};
        return true;
    }
    if (property == "size" || property == "sizeDelta") {
        sizeDelta = {v[0], v[1]};
        return true;
    }
    return false;
}

// ---------------- CanvasGroup, graphics ----------------

bool CanvasGroup::animate(std::string_view property, const float* v, int count) {
    // Flags are animated as numbers and are on above 0.5; exactly 0.5 is off. An unknown property
    // or an empty value list returns false and changes nothing.
    if (count < 1) return false;
    if (property == "alpha")
        alpha = v[0];
    else if (property == "interactable")  // a leaving menu's buttons swallow taps
        interactable = v[0] > 0.5f;
    else if (property == "blocksRaycasts")  // a menu fading out lets the pointer through
        blocksRaycasts = v[0] > 0.5f;
    else
        return false;
    return true;
}

bool Graphic::animate(std::string_view property, const float* v, int count) {
    if (property == "color" && count >= 3) {
        // Three values leave the current alpha alone, so a colour track and an alpha track can run
        // together.
        color = {v[0], v[1], v[2], count >= 4 ? v[3] : color.a};
        return true;
    }
    if (property == "alpha" && count >= 1) {
        color.a = v[0];
        return true;
    }
    return false;
}

// Clamps to 0..1. The test is written so that NaN fails it and becomes 0.
void Image::setFillAmount(float amount) { fillAmount_ = amount >= 0 ? std::min(amount, 1.0f) : 0; }

bool Image::animate(std::string_view property, const float* v, int count) {
    if (property == "fillAmount" && count >= 1) {
        setFillAmount(v[0]);
        return true;
    }
    // Properties that are not the image's own go to the base class, so colour and alpha work on
    // images too.
    return Graphic::animate(property, v, count);
}

void Text::setText(std::string text) {
    // Setting the same text again, even each frame, neither discards the fitted size nor records
    // an event.
    if (text == text_) return;
    text_ = std::move(text);
    // fittedSize compares this number in place of the whole string to see whether its cached
    // result still holds.
    ++textVersion_;
    // Texts written while the scene is being built are its content, not changes the game shows.
    const GameObject& o = gameObject();
    if (!o.isTemplate() && o.scene().started() && engine().recording())
        engine().record({TraceEvent::Kind::Text, text_, o.path(), 0});
}

// Still null when neither the text nor the UI system has a font; the callers here check for that.
const Font* Text::effectiveFont() const { return font ? font : engine().ui().defaultFont(); }

// Measures at the full fontSize, not at the shrunken size fittedSize may choose. Without a font
// the width is 0.
float Text::preferredWidth() const {
    const Font* f = effectiveFont();
    return f ? f->measure(text_, fontSize, richText_) : 0;
}

// Returns fontSize unchanged unless a positive minimum below it allows shrinking. The search lays
// the text out once per size tried, so its result is kept in fit_ with the inputs that produced
// it, and is reused until one of them changes.
float Text::fittedSize(Vec2 box) const {
    const Font* f = effectiveFont();
    if (!f || !(minFontSize > 0) || minFontSize >= fontSize) return fontSize;
    // The last field is the result. It starts at 0, takes no part in the comparison and is filled
    // in after the search.
    const Fit key{box, fontSize, minFontSize, lineSpacing, f, wrap, textVersion_, 0};
    if (key.box.x == fit_.box.x && key.box.y == fit_.box.y && key.fontSize == fit_.fontSize &&
        key.minFontSize == fit_.minFontSize && key.lineSpacing == fit_.lineSpacing &&
        key.font == fit_.font && key.wrap == fit_.wrap && key.textVersion == fit_.textVersion)
        return fit_.size;
    fit_ = key;
    fit_.size = searchFittedSize(*f, box);
    return fit_.size;
}

// Tries sizes from large to small and takes the first that fits. It relies on fittedSize having
// checked that the minimum is positive and below fontSize.
float Text::searchFittedSize(const Font& face, Vec2 box) const {
    const Font* f = &face;
    const float maxWidth = wrap ? box.x : std::numeric_limits<float>::infinity();
    const float spacing = f->lineHeight * lineSpacing;
    // Steps down by 1 and lands exactly on the minimum: 22.5 with a minimum of 20 tries 22.5,
    // 21.5, 20.5 and 20. The minimum is returned even if the text does not fit, which also ends
    // the loop.
    for (float size = fontSize;; size = std::max(minFontSize, size - 1)) {
        float height = 0, widest = 0;
        for (TextCursor cur(text_, richText_, size, color); !cur.atEnd();) {
            const TextLine line = breakLine(*f, cur, maxWidth);
            height += spacing * f->scale(line.size);
            // Matters with wrapping too: a word longer than the box overflows its line, and this
            // width is what makes the size shrink further.
            widest = std::max(widest, line.width);
        }
        // An accent above a capital reaches about a fifth of the size over the line's box.
        if ((widest <= box.x && height + 0.2f * size <= box.y) || size <= minFontSize) return size;
    }
}

// ---------------- UISystem ----------------

UISystem::UISystem(Engine& engine) : engine_(&engine) {
    canvases_.reserve(16);
    spans_.reserve(16);
    nodes_.reserve(512);
}

UISystem::~UISystem() = default;

void UISystem::addCanvas(Canvas& c) {
    // A canvas already in the list keeps its serial, and so its place among canvases of equal
    // sortOrder.
    if (std::find(canvases_.begin(), canvases_.end(), &c) != canvases_.end()) return;
    c.serial_ = nextSerial_++;
    canvases_.push_back(&c);
    dirty_ = true;
}

void UISystem::removeCanvas(Canvas& c) {
    std::erase(canvases_, &c);
    // Spans and nodes hold raw pointers into the tree that is going away, so both lists are
    // emptied at once; the dirty flag makes ensureLayout rebuild them.
    spans_.clear();
    nodes_.clear();
    dirty_ = true;
}

// Flattens the canvases into nodes_, parents before their children, so index order is drawing
// order and the reverse is the order for hit testing. Each span marks one canvas's unbroken run.
// Nodes hold raw pointers and describe the hierarchy as it was at this call.
void UISystem::layout() {
    nodes_.clear();
    spans_.clear();
    dirty_ = false;
    for (Canvas* c : canvases_) {
        const GameObject& o = c->gameObject();
        if (!c->enabled || !o.activeInHierarchy() || o.isDestroyed()) continue;
        if (o.parent() && outermostCanvas(*o.parent())) continue;  // part of an outer canvas
        // The range is filled in once the spans are sorted, because nodes have to be appended in
        // the sorted order.
        spans_.push_back({c, c->scaleFactor(), 0, 0});
    }
    // Insertion sort: few canvases, stable, no allocation.
    for (size_t i = 1; i < spans_.size(); ++i) {
        CanvasSpan s = spans_[i];
        size_t j = i;
        // A lower sortOrder comes first and so lies further back; equal ones keep the order in
        // which they were registered.
        auto before = [](const CanvasSpan& a, const CanvasSpan& b) {
            return a.canvas->sortOrder != b.canvas->sortOrder
                       ? a.canvas->sortOrder < b.canvas->sortOrder
                       : a.canvas->serial_ < b.canvas->serial_;
        };
        for (; j > 0 && before(s, spans_[j - 1]); --j) spans_[j] = spans_[j - 1];
        spans_[j] = s;
    }
    for (CanvasSpan& s : spans_) {
        s.first = static_cast<uint32_t>(nodes_.size());
        Vec2 size = engine_->screenSize() / s.scale;
        Rect root{0, 0, size.x, size.y};
        layoutTree(s.canvas->gameObject(), -1, &root);
        s.count = static_cast<uint32_t>(nodes_.size()) - s.first;
    }
}

// For use after steps that set dirty_ themselves, such as deliver. Direct edits to objects do not
// set it, so the public entry points call layout() instead.
void UISystem::ensureLayout() {
    if (dirty_) layout();
}

// Appends the object, then its children, to nodes_. An inactive or destroyed object drops its
// whole subtree. rootRect is given for the canvas's own object alone, whose parent index is -1.
void UISystem::layoutTree(GameObject& o, int32_t parent, const Rect* rootRect) {
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    Node n{};
    n.object = &o;
    n.parent = parent;
    RectTransform* rt = nullptr;
    CanvasGroup* group = nullptr;
    // The first component of each kind fills the slot. A disabled graphic, button or area still
    // takes its slot and is tested where it is used, while a disabled group is skipped here so
    // that a later enabled one can count.
    for (const auto& c : o.components()) {
        auto* u = dynamic_cast<UIComponent*>(c.get());
        if (!u) {
            auto* ps = dynamic_cast<ParticleSystem*>(c.get());
            if (ps && ps->inCanvas && !n.particles) n.particles = ps;
            continue;
        }
        // uiKind decides the static_cast, so a component's kind has to agree with its real type.
        switch (u->uiKind()) {
            case UIComponent::Kind::RectTransform:
                if (!rt) rt = static_cast<RectTransform*>(u);
                break;
            case UIComponent::Kind::CanvasGroup:
                if (!group && u->enabled) group = static_cast<CanvasGroup*>(u);
                break;
            case UIComponent::Kind::Graphic:
                if (!n.graphic) n.graphic = static_cast<Graphic*>(u);
                break;
            case UIComponent::Kind::Button:
                if (!n.button) n.button = static_cast<Button*>(u);
                break;
            case UIComponent::Kind::PointerArea:
                if (!n.area) n.area = static_cast<PointerArea*>(u);
                break;
            case UIComponent::Kind::Canvas:
                break;
        }
    }
    n.pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    if (rootRect) {
        // The canvas itself: it fills the screen whatever its own fields say.
        n.rect = *rootRect;
        n.alpha = 1;
        // toCanvas keeps its initial value, so rotation or scale on the canvas object itself has
        // no effect on the layout.
        n.interactable = n.raycasts = true;
    } else {
        // A reference into nodes_, so it must not be used after the push_back below, which may
        // move the storage.
        const Node& p = nodes_[static_cast<size_t>(parent)];
        n.rect = rt ? rt->placeIn(p.rect) : p.rect;
        Vec2 pivotAt{n.rect.x + n.pivot.x * n.rect.w, n.rect.y + n.pivot.y * n.rect.h};
        // The object's own turn applies first and its ancestors' after it. The rectangle stays
        // unrotated; the matrix carries rotation and scale.
        n.toCanvas = p.toCanvas * aboutPivot(o, pivotAt);
        n.alpha = p.alpha;
        n.interactable = p.interactable;
        n.raycasts = p.raycasts;
    }
    if (group) {
        // Groups combine downward and include their own object: alpha 0.5 inside 0.5 gives 0.25.
        // Once an ancestor has switched interaction or raycasts off, a group below cannot switch
        // them back on.
        n.alpha *= group->alpha;
        n.interactable = n.interactable && group->interactable;
        n.raycasts = n.raycasts && group->blocksRaycasts;
    }
    const Affine2& m = n.toCanvas;
    // A scale of 0 on an axis leaves a matrix with no inverse. Such a node stays in the list so
    // that parent indices hold, but hit testing and drawing skip it.
    n.flat = std::fabs(m.a * m.d - m.b * m.c) < 1e-10f;
    n.fromCanvas = n.flat ? Affine2{} : m.inverse();
    // Children name their parent by index because the vector may move while they are appended.
    const auto self = static_cast<int32_t>(nodes_.size());
    nodes_.push_back(n);
    // Index loop over a live list: nothing here changes the hierarchy.
    for (size_t i = 0; i < o.children().size(); ++i) layoutTree(*o.children()[i], self, nullptr);
}

bool UISystem::reacts(const Node& n) const {
    return n.button && n.button->enabled && n.button->interactable && n.interactable;
}

// Finds the topmost node under the point, then whoever handles it. It reads spans_ and nodes_ as
// they stand, so callers make sure of the layout first.
UISystem::PointerTarget UISystem::resolve(Vec2 screen) {
    PointerTarget t;
    int32_t hit = -1;
    for (size_t s = spans_.size(); s-- > 0 && hit < 0;) {
        const CanvasSpan& span = spans_[s];
        Vec2 p = screen / span.scale;
        // The test comes before the decrement, so a span with first 10 and count 3 visits 12, 11,
        // 10, and a span starting at 0 ends without wrapping round.
        for (uint32_t i = span.first + span.count; i-- > span.first;) {
            const Node& n = nodes_[i];
            if (!n.raycasts || n.alpha <= 0 || n.flat) continue;
            // A button takes the pointer over its whole rectangle, whatever it draws there: a
            // word on a shade is as pressable as a drawn key.
            bool candidate = (n.graphic && n.graphic->enabled && n.graphic->raycastTarget) ||
                             (n.area && n.area->enabled) || (n.button && n.button->enabled);
            // The point is taken back into the node's unrotated space, where a plain rectangle
            // test is exact for turned and scaled nodes as well.
            if (!candidate || !n.rect.contains(n.fromCanvas.apply(p))) continue;
            hit = static_cast<int32_t>(i);
            break;
        }
    }
    if (hit < 0) return t;
    // Set even when no handler is found: a plain graphic with raycastTarget hides what lies
    // beneath it.
    t.hit = nodes_[static_cast<size_t>(hit)].object;
    // The nearest handler up the tree takes the pointer; a button that cannot react swallows it.
    for (int32_t i = hit; i >= 0; i = nodes_[static_cast<size_t>(i)].parent) {
        const Node& n = nodes_[static_cast<size_t>(i)];
        if (n.button && n.button->enabled) {
            if (reacts(n)) t.button = n.button;
            return t;
        }
        if (n.area && n.area->enabled) {
            t.area = n.area;
            return t;
        }
    }
    return t;
}

UISystem::PointerTarget UISystem::hitTest(Vec2 screen) {
    layout();
    return resolve(screen);
}

// Has to run before a remembered press is dereferenced. While the scene's destruction epoch is
// unchanged nothing is searched; otherwise the pointers are looked up by address among the living
// components and cleared if missing.
void UISystem::dropIfDestroyed(Press& p) {
    const Scene& scene = engine_->scene();
    if (!p.active() || p.epoch == scene.destructionEpoch()) return;
    const auto& all = scene.allComponents();
    auto alive = [&](const Component* c) {
        return std::find(all.begin(), all.end(), c) != all.end();
    };
    if (p.button && !alive(p.button)) p.button = nullptr;
    if (p.area && !alive(p.area)) p.area = nullptr;
    p.epoch = scene.destructionEpoch();
}

bool UISystem::isLive(const GameObject* o) const {
    return containsObject(engine_->scene().roots(), o);
}

void UISystem::deliver(Component& from, GameObject* target, const std::string& method) {
    if (method.empty()) return;
    // No target means the sender's own object, which needs no search because the sender is a live
    // component. Any other target is looked up before it is touched.
    GameObject* to = target ? target : &from.gameObject();
    if (to != &from.gameObject() && !isLive(to)) {
        engine_->log().warning("UI: '" + from.gameObject().path() + "' calls '" + method +
                               "' on an object that is gone");
        return;
    }
    dirty_ = true;  // the handler may change what is on screen
    if (!to->sendMessage(method))
        engine_->log().warning("UI: '" + from.gameObject().path() + "' calls '" + method +
                               "', which '" + to->path() + "' does not have");
}

// An earlier press still held in p is ended first, at the new point. A button waits for its
// release before anything is called; an area gets its drag start at once.
void UISystem::press(Press& p, Vec2 screen) {
    if (p.active()) release(p, screen);
    ensureLayout();
    PointerTarget t = resolve(screen);
    // Noted before any handler runs, so whatever the drag start handler destroys is noticed by the
    // next dropIfDestroyed.
    p.epoch = engine_->scene().destructionEpoch();
    if (t.button) {
        p.button = t.button;
    } else if (t.area) {
        p.area = t.area;
        deliver(*t.area, t.area->target, t.area->dragStartHandler);
    }
}

bool UISystem::release(Press& p, Vec2 screen) {
    Press was = p;
    // Cleared before any handler is called, so code that runs from a handler finds no press in
    // progress and cannot end this one twice.
    p = {};
    dropIfDestroyed(was);
    bool tapped = false;
    if (was.button) {
        ensureLayout();
        // A tap needs the release to resolve to the same button. Sliding off, being covered, or
        // the button losing its ability to react in the meantime all cancel it.
        if (resolve(screen).button == was.button) {
            tapped = true;
            deliver(*was.button, was.button->onClick.target, was.button->onClick.handler);
        }
    }
    // The drag end goes out wherever the pointer is. press stores either a button or an area, so
    // this never follows a tap of the same press.
    if (was.area) deliver(*was.area, was.area->target, was.area->dragEndHandler);
    return tapped;
}

void UISystem::processInput() {
    layout();
    dropIfDestroyed(press_);
    const Input& in = engine_->input();
    Vec2 at = in.pointerPosition();
    // A release that ends an earlier press comes first; a press and release within one frame
    // make a whole tap.
    if (in.pointerWentUp() && press_.active()) release(press_, at);
    if (in.pointerWentDown()) press(press_, at);
    // With down and up in one frame and no earlier press, the first test finds nothing to end, the
    // second starts the press and this one finishes it. With up, then down and still held, the
    // first two act and this one does not.
    if (press_.active() && !in.pointerHeld()) release(press_, at);
}

// Sets span when it finds the button and leaves it alone otherwise. The returned pointer lasts
// until the next layout.
const UISystem::Node* UISystem::nodeOf(const Button& b, const CanvasSpan** span) const {
    for (const CanvasSpan& s : spans_)
        for (uint32_t i = s.first; i < s.first + s.count; ++i)
            if (nodes_[i].button == &b) {
                *span = &s;
                return &nodes_[i];
            }
    return nullptr;
}

// Takes the rectangle's centre through the node's rotation and scale, then to pixels: (100, 50,
// 200, 80) with no turn at canvas scale 2 gives (400, 180).
Vec2 UISystem::centreOnScreen(const Node& n, const CanvasSpan& s) const {
    Vec2 centre{n.rect.x + n.rect.w / 2, n.rect.y + n.rect.h / 2};
    return n.toCanvas.apply(centre) * s.scale;
}

// Searches front to back for a button with this handler that would really get a tap at its centre.
// One that is covered there is passed over and the search goes on, so a second button with the
// same handler can still be found.
Button* UISystem::findReachableButton(std::string_view handler) {
    layout();
    for (size_t s = spans_.size(); s-- > 0;) {
        const CanvasSpan& span = spans_[s];
        for (uint32_t i = span.first + span.count; i-- > span.first;) {
            const Node& n = nodes_[i];
            if (!reacts(n) || n.flat || n.button->onClick.handler != handler) continue;
            if (resolve(centreOnScreen(n, span)).button == n.button) return n.button;
        }
    }
    return nullptr;
}

// Runs a tap through the same press and release as real input, but with its own Press, so a
// pointer already holding something is left alone. Whatever covers the centre receives the tap
// instead, and the result is then false.
bool UISystem::tapButton(Button& button) {
    layout();
    dropIfDestroyed(press_);
    const CanvasSpan* span = nullptr;
    const Node* n = nodeOf(button, &span);
    if (!n || n->flat) return false;
    // Taken now because the handlers called below may cause a new layout, after which n no longer
    // points at this node.
    Vec2 at = centreOnScreen(*n, *span);
    engine_->input().noteTouch();
    Press p;
    press(p, at);
    // Read before release clears p. Both flags are needed, since a covering button would report a
    // tap of its own.
    bool reached = p.button == &button;
    bool tapped = release(p, at);
    return reached && tapped;
}

// Draws each node into a scratch list to learn its real extent on the screen, then lists the
// buttons that draw something, themselves or through their children, and whose centre is not
// covered.
std::vector<UISystem::VisibleButton> UISystem::visibleButtons() {
    layout();
    // What each node draws, as a screen rectangle, in drawing order.
    struct Drawn {
        uint32_t node;
        Rect box;
    };
    std::vector<Drawn> drawn;
    std::vector<DrawQuad> quads;
    // drawNode counts sequence_ up for every quad; putting it back afterwards keeps this query
    // from disturbing the numbering of the draw list.
    const uint32_t sequence = sequence_;
    for (const CanvasSpan& s : spans_)
        for (uint32_t i = s.first; i < s.first + s.count; ++i) {
            quads.clear();
            drawNode(nodes_[i], s, quads);
            if (quads.empty()) continue;
            Vec2 lo = quads[0].pos[0], hi = lo;
            for (const DrawQuad& q : quads)
                for (const Vec2& p : q.pos) {
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
                }
            drawn.push_back({i, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}});
        }
    sequence_ = sequence;

    // Whether node is top or lies beneath it in the tree, found by climbing the parent indices to
    // -1.
    auto under = [&](uint32_t node, uint32_t top) {
        for (int32_t k = static_cast<int32_t>(node); k >= 0;
             k = nodes_[static_cast<size_t>(k)].parent)
            if (k == static_cast<int32_t>(top)) return true;
        return false;
    };
    std::vector<VisibleButton> out;
    for (uint32_t b = 0; b < nodes_.size(); ++b) {
        const Node& n = nodes_[b];
        if (!n.button || !n.button->enabled) continue;
        // drawn.size() stands for nothing found yet. The box grows to hold what the button and its
        // descendants draw, so a label reaching past the button's own rectangle widens it.
        size_t first = drawn.size();
        Vec2 lo{}, hi{};
        for (size_t d = 0; d < drawn.size(); ++d) {
            if (!under(drawn[d].node, b)) continue;
            const Rect& r = drawn[d].box;
            if (first == drawn.size()) {
                first = d;
                lo = {r.x, r.y};
                hi = {r.x + r.w, r.y + r.h};
            }
            lo = {std::min(lo.x, r.x), std::min(lo.y, r.y)};
            hi = {std::max(hi.x, r.x + r.w), std::max(hi.y, r.y + r.h)};
        }
        if (first == drawn.size()) continue;
        const Vec2 centre = (lo + hi) * 0.5f;
        bool covered = false;
        // What was drawn before the button lies behind it, so the scan starts after its first
        // entry. Covering is judged by bounding box at the centre point alone: a see-through shade
        // counts, an overlapped corner does not.
        for (size_t d = first + 1; d < drawn.size() && !covered; ++d)
            covered = !under(drawn[d].node, b) && drawn[d].box.contains(centre);
        if (!covered) out.push_back({n.button, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}});
    }
    return out;
}

std::vector<UISystem::DrawnGraphic> UISystem::drawnGraphics() {
    layout();
    // Reads p[0] unconditionally, so it needs at least one point; nodes without quads are skipped
    // before it is called.
    auto bounds = [](const Vec2* p, size_t n) {
        Vec2 lo = p[0], hi = p[0];
        for (size_t i = 1; i < n; ++i) {
            lo = {std::min(lo.x, p[i].x), std::min(lo.y, p[i].y)};
            hi = {std::max(hi.x, p[i].x), std::max(hi.y, p[i].y)};
        }
        return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    };
    std::vector<DrawnGraphic> out;
    std::vector<DrawQuad> quads;
    std::vector<Vec2> corners;
    const uint32_t sequence = sequence_;
    for (const CanvasSpan& s : spans_)
        for (uint32_t i = s.first; i < s.first + s.count; ++i) {
            const Node& n = nodes_[i];
            quads.clear();
            drawNode(n, s, quads);
            if (quads.empty()) continue;
            corners.clear();
            for (const DrawQuad& q : quads) corners.insert(corners.end(), q.pos, q.pos + 4);
            const Affine2 toScreen = Affine2{s.scale, 0, 0, s.scale, 0, 0} * n.toCanvas;
            const Rect& r = n.rect;
            const Vec2 box[4] = {toScreen.apply({r.x, r.y}), toScreen.apply({r.x + r.w, r.y}),
                                 toScreen.apply({r.x + r.w, r.y + r.h}),
                                 toScreen.apply({r.x, r.y + r.h})};
            // Two boxes per node: the layout rectangle and what was really drawn, which differ
            // when text overflows or an image keeps its aspect. A turned node gets the upright box
            // around its corners.
            out.push_back(
                {n.graphic, bounds(box, 4), bounds(corners.data(), corners.size()), s.scale});
        }
    sequence_ = sequence;
    return out;
}

// ---------------- drawing ----------------

// A system under a canvas simulates in its object's frame; that frame is drawn at the node's
// pivot, turned and scaled as the node is, and faded with the canvas groups above it.
void UISystem::drawParticles(const Node& n, const CanvasSpan& s, std::vector<DrawQuad>& out) {
    const ParticleSystem& ps = *n.particles;
    if (!ps.enabled || n.flat || n.alpha <= 0 || ps.particleCount() == 0) return;
    const Affine2 local = n.object->localToWorld();
    // The object's own transform has to be inverted below, which is impossible when it is
    // flattened.
    if (std::fabs(local.a * local.d - local.b * local.c) < 1e-10f) return;
    const Vec2 pivotAt{n.rect.x + n.pivot.x * n.rect.w, n.rect.y + n.pivot.y * n.rect.h};
    // Read right to left: the origin moves to the node's pivot, the node's transform takes it to
    // canvas units, and the canvas scale to pixels. The inverse of the object's world transform is
    // applied ahead of all this, so the object's world placement does not count twice.
    const Affine2 frame =
        Affine2{s.scale, 0, 0, s.scale, 0, 0} * n.toCanvas * Affine2::trs(pivotAt, 0, {1, 1});
    const size_t from = out.size();
    ps.appendQuads(out, sequence_, frame * local.inverse());
    // The list already holds other nodes' quads, so the sort key and fade touch just the ones
    // added here.
    for (size_t i = from; i < out.size(); ++i) {
        out[i].sortKey = s.canvas->sortOrder;
        out[i].color.a *= n.alpha;
    }
}

void UISystem::buildDrawList(DrawList& list) {
    layout();
    // drawNode compares button addresses with the held press, so a destroyed button must be
    // forgotten before a new one could appear at the same address.
    dropIfDestroyed(press_);
    list.ui.clear();
    list.canvasSize = engine_->screenSize();
    sequence_ = 0;
    for (const CanvasSpan& s : spans_)
        for (uint32_t i = s.first; i < s.first + s.count; ++i) {
            // Effects are drawn but take no taps, so they are not part of drawNode.
            if (nodes_[i].particles) drawParticles(nodes_[i], s, list.ui);
            drawNode(nodes_[i], s, list.ui);
        }
}

void UISystem::drawNode(const Node& n, const CanvasSpan& s, std::vector<DrawQuad>& out) {
    Graphic* g = n.graphic;
    if (!g || !g->enabled || n.flat || n.alpha <= 0) return;
    // The tint reaches the graphic on the button's own object; graphics on its children keep their
    // colours.
    const bool pressed = n.button && n.button == press_.button && n.button->tintWhenPressed;
    Color tint = g->color;
    tint.a *= n.alpha;
    if (pressed) tint = multiply(tint, n.button->pressedColor);
    if (tint.a <= 0) return;

    const Affine2 toScreen = Affine2{s.scale, 0, 0, s.scale, 0, 0} * n.toCanvas;
    // Every quad of a canvas carries that canvas's sortOrder, nested canvases included, since
    // those are laid out as part of the outer one.
    QuadSink sink{out, toScreen, s.canvas->sortOrder, sequence_};
    const Rect full{0, 0, 1, 1};

    switch (g->shape_) {
        case Graphic::Shape::RawImage: {
            const auto& raw = static_cast<const RawImage&>(*g);
            sink.pushPart(raw.texture, n.rect, raw.uvRect, 0, 0, 1, 1, tint);
            break;
        }
        case Graphic::Shape::Image: {
            const auto& img = static_cast<const Image&>(*g);
            const Sprite* sp = img.sprite;
            Rect r = n.rect;
            if (img.preserveAspect && sp && sp->sizePixels.x > 0 && sp->sizePixels.y > 0 &&
                r.w > 0 && r.h > 0) {
                float aspect = sp->sizePixels.x / sp->sizePixels.y;
                // The rectangle shrinks on the axis with room to spare and the pivot shares out
                // the slack. A square sprite in 200x100 has aspect 1 against 2, so the width
                // becomes 100 and a centred pivot moves x by 50.
                if (r.w / r.h > aspect) {
                    float w = r.h * aspect;
                    r.x += (r.w - w) * n.pivot.x;
                    r.w = w;
                } else {
                    float h = r.w / aspect;
                    r.y += (r.h - h) * n.pivot.y;
                    r.h = h;
                }
            }
            const Texture* tex = sp ? sp->texture : nullptr;
            const Rect& uv = sp ? sp->uv : full;
            // fillAmount counts for the Filled type alone. Horizontal fills grow from the left and
            // vertical ones from the bottom; a full amount takes the single-quad path whatever the
            // method.
            float amount = img.type == ImageType::Filled ? img.fillAmount() : 1.0f;
            if (amount <= 0) break;
            if (amount >= 1) {
                sink.pushPart(tex, r, uv, 0, 0, 1, 1, tint);
            } else if (img.fillMethod == FillMethod::Horizontal) {
                sink.pushPart(tex, r, uv, 0, 0, amount, 1, tint);
            } else if (img.fillMethod == FillMethod::Vertical) {
                sink.pushPart(tex, r, uv, 0, 0, 1, amount, tint);
            } else {
                pushRadial(sink, tex, r, uv, amount, img.fillClockwise, tint);
            }
            break;
        }
        case Graphic::Shape::Text: {
            const auto& text = static_cast<const Text&>(*g);
            const Font* f = text.effectiveFont();
            if (!f || !f->atlas || f->baseSize <= 0 || text.text().empty()) break;
            const Rect& r = n.rect;
            const float maxWidth = text.wrap ? r.w : std::numeric_limits<float>::infinity();
            const float spacing = f->lineHeight * text.lineSpacing;
            const float fontSize = text.fittedSize({r.w, r.h});
            // The text is walked several times, for its height, its outline and its fill. Starting
            // each walk from an identical cursor keeps the line breaks the same in all of them.
            const auto start = [&] {
                return TextCursor(text.text(), text.richText(), fontSize, g->color);
            };

            // Bottom and middle alignment need the height of all lines before the first one can be
            // placed.
            float blockHeight = 0;
            for (TextCursor cur = start(); !cur.atEnd();)
                blockHeight += spacing * f->scale(breakLine(*f, cur, maxWidth).size);
            float top = r.y + r.h;
            if (text.verticalAlign == VerticalAlign::Bottom) top = r.y + blockHeight;
            // A block 40 high in a box from 0 to 100 starts at 70 and ends at 30. A block taller
            // than the box spills out equally above and below.
            if (text.verticalAlign == VerticalAlign::Middle) top = r.y + (r.h + blockHeight) / 2;

            // Atlas pixels under one screen pixel, for the distance field's edge.
            const Affine2& m = toScreen;
            // The square root of the area scale: a single length scale that rotation does not
            // change and that averages uneven stretching.
            const float screenPerCanvas = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
            const float anchor = text.horizontalAlign == HorizontalAlign::Center  ? 0.5f
                                 : text.horizontalAlign == HorizontalAlign::Right ? 1.0f
                                                                                  : 0.0f;
            float baseline = 0;  // of the line being drawn
            // The outline: the glyphs drawn first in its colour, shifted round a circle.
            Vec2 shift{0, 0};
            bool outlining = false;
            auto drawGlyph = [&](const PlacedGlyph& p, const TextCursor& c) {
                if (!p.glyph) return;
                const float size = c.size();
                const float k = f->scale(size);
                // A tagged colour still fades with the text's own alpha.
                Color col = c.color();
                // An untagged colour is the graphic's own and already holds its alpha, so
                // multiplying again would fade it twice. With text and node alpha both 0.5,
                // untagged text and an opaque tag both end at 0.25.
                col.a *= (c.colored() ? g->color.a : 1.0f) * n.alpha;
                if (outlining) {  // fades with the glyph it rings
                    const float a = col.a;
                    col = text.outlineColor;
                    col.a *= a;
                }
                // Comes after the outline colour is chosen, so a pressed button tints the ring as
                // well as the glyph.
                if (pressed) col = multiply(col, n.button->pressedColor);
                const float x0 = p.pos[0].x, x1 = p.pos[1].x;
                const float y0 = p.pos[0].y, y1 = p.pos[2].y;
                const float slant = c.italic() ? kItalicSlant : 0;
                // The bottom and top edges shift by their own heights, which shears the quad and
                // leaves its width alone.
                const float s0 = (y0 - baseline) * slant, s1 = (y1 - baseline) * slant;
                // k is canvas units per atlas pixel, so at canvas scale 2 and k = 0.5 one atlas
                // pixel covers one screen pixel and the softness is 1; at canvas scale 1 it is 2.
                const float softness = screenPerCanvas * k > 0 ? 1 / (screenPerCanvas * k) : 0;
                const int passes = c.bold() ? 2 : 1;
                for (int pass = 0; pass < passes; ++pass) {
                    // Bold is the same glyph drawn again a little to the right: 2 units at size
                    // 50. The pen's advance is not changed here.
                    const float dx = pass * kBoldOffset * size;
                    const float sx = dx + shift.x;
                    const Vec2 pos[4] = {{x0 + s0 + sx, y0 + shift.y},
                                         {x1 + s0 + sx, y0 + shift.y},
                                         {x1 + s1 + sx, y1 + shift.y},
                                         {x0 + s1 + sx, y1 + shift.y}};
                    sink.push(f->atlas, DrawMaterial::SdfText, pos, p.uv, col, softness);
                }
            };
            auto drawLines = [&](float lineTop) {
                for (TextCursor cur = start(); !cur.atEnd();) {
                    // breakLine moves cur on to the next line, so a copy is kept for walkLine to
                    // go over this one again with its starting style.
                    const TextCursor lineStartsAt = cur;
                    const TextLine line = breakLine(*f, cur, maxWidth);
                    const float lineScale = f->scale(line.size);
                    const float lineBox = spacing * lineScale;
                    // Centres ascent plus descent in the line's box. With a box of 60 from 100
                    // down, ascent 40 and descent 10, the slack of 10 is halved and the baseline
                    // sits at 100 - 5 - 40 = 55.
                    baseline = lineTop - (lineBox - (f->ascent + f->descent) * lineScale) / 2 -
                               f->ascent * lineScale;
                    walkLine(*f, lineStartsAt, line.end, lineStart(r.x, r.w, line.width, anchor),
                             baseline, drawGlyph);
                    lineTop -= lineBox;
                }
            };
            if (text.outlineWidth > 0 && text.outlineColor.a > 0) {
                outlining = true;
                constexpr int kSteps = 12;
                for (int i = 0; i < kSteps; ++i) {
                    const float a = 2 * kPi * static_cast<float>(i) / kSteps;
                    // Twelve copies at 30 degree steps: at i = 3 and width 2 the shift is (0, 2)
                    // plus the offset. Each step draws the whole text, so all rings come before
                    // any fill and none covers a neighbouring glyph.
                    shift = {text.outlineWidth * std::cos(a) + text.outlineOffset.x,
                             text.outlineWidth * std::sin(a) + text.outlineOffset.y};
                    drawLines(top);
                }
                outlining = false;
                shift = {0, 0};
            }
            // The fill goes last, with the outline state reset above, and so takes higher sequence
            // numbers than its rings.
            drawLines(top);
            break;
        }
    }
}

}  // namespace platform
