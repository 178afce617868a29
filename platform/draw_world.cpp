/*
 * Turns the scene's sprites, particles and trails into one sorted list of quads.
 * buildWorldDrawList() derives the visible rectangle from the camera, goes through the components
 * WorldDrawables has collected, and lets each one's Kind append its quads. One sequence counter
 * runs through the whole pass, so quads with equal sort keys keep the order in which they were
 * appended. Sorting comes last, once all components have added theirs.
 */
#include "platform/draw_world.h"

#include <algorithm>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/sprite.h"

namespace platform {

// The layer fills the upper 16 bits and the order, shifted to 0..65535, the lower, so a higher
// layer outranks any order. Layer 0 with order 32767 gives 65535, and layer 1 with order -32768
// gives 65536. The clamps keep the sum inside int32_t.
int32_t drawSortKey(int sortingLayer, int sortingOrder) {
    int32_t layer = std::clamp(sortingLayer, -32768, 32767);
    int32_t order = std::clamp(sortingOrder, -32768, 32767);
    return layer * 65536 + (order + 32768);
}

void setQuadUv(DrawQuad& quad, const Sprite* sprite) {
    Rect r = sprite ? sprite->uv : Rect{0, 0, 1, 1};
    // Texture rows run downward, so the quad's bottom edge takes the region's last row.
    quad.uv[0] = {r.x, r.y + r.h};
    quad.uv[1] = {r.x + r.w, r.y + r.h};
    quad.uv[2] = {r.x + r.w, r.y};
    quad.uv[3] = {r.x, r.y};
}

void sortQuads(std::vector<DrawQuad>& quads) {
    // Sequence numbers are unique, so an unstable in-place sort still gives a stable order.
    std::sort(quads.begin(), quads.end(), [](const DrawQuad& a, const DrawQuad& b) {
        return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.sequence < b.sequence;
    });
}

namespace {

struct View {
    Vec2 lo, hi;
    // Compares the quad's bounding box with the view, edges included. A rotated quad near a corner
    // may pass without being visible, but a visible one is not dropped.
    bool sees(const DrawQuad& q) const {
        float x0 = q.pos[0].x, x1 = x0, y0 = q.pos[0].y, y1 = y0;
        for (int i = 1; i < 4; ++i) {
            x0 = std::min(x0, q.pos[i].x);
            x1 = std::max(x1, q.pos[i].x);
            y0 = std::min(y0, q.pos[i].y);
            y1 = std::max(y1, q.pos[i].y);
        }
        return x1 >= lo.x && x0 <= hi.x && y1 >= lo.y && y0 <= hi.y;
    }
};

// Checked on every build of the draw list, because a component stays in the collected list while
// it is disabled or its object is inactive.
bool drawable(const Component& c) {
    const GameObject& o = c.gameObject();
    return c.enabled && o.activeInHierarchy() && !o.isDestroyed();
}

void appendSprite(const Component& c, const View& view, std::vector<DrawQuad>& out,
                  uint32_t& sequence) {
    const auto& r = static_cast<const SpriteRenderer&>(c);
    if (!r.visible || !r.sprite || r.color.a <= 0) return;
    DrawQuad q;
    // Culled before it takes a sequence number, unlike particles and trails, which are appended
    // first and culled afterwards.
    r.worldCorners(q.pos);
    if (!view.sees(q)) return;
    q.texture = r.sprite->texture;
    setQuadUv(q, r.sprite);
    q.color = r.color;
    q.sortKey = drawSortKey(r.sortingLayer, r.sortingOrder);
    q.sequence = sequence++;
    out.push_back(q);
}

// Drops the quads from `from` on that the view cannot see.
void cullFrom(std::vector<DrawQuad>& quads, size_t from, const View& view) {
    auto first = quads.begin() + static_cast<std::ptrdiff_t>(from);
    quads.erase(
        std::remove_if(first, quads.end(), [&](const DrawQuad& q) { return !view.sees(q); }),
        quads.end());
}

void appendParticles(const Component& c, const View& view, std::vector<DrawQuad>& out,
                     uint32_t& sequence) {
    const auto& ps = static_cast<const ParticleSystem&>(c);
    if (ps.inCanvas) return;  // the UI draws it
    // Remembers where these quads start, so the culling leaves the earlier components' quads
    // alone. Gaps it makes in the numbering do no harm, as only the order counts.
    size_t from = out.size();
    ps.appendQuads(out, sequence);
    cullFrom(out, from, view);
}

void appendTrail(const Component& c, const View& view, std::vector<DrawQuad>& out,
                 uint32_t& sequence) {
    size_t from = out.size();
    static_cast<const TrailRenderer&>(c).appendQuads(out, sequence);
    cullFrom(out, from, view);
}

// True for classes derived from T as well. The append functions rely on this test for their
// static_cast.
template <class T>
bool is(const Component& c) {
    return dynamic_cast<const T*>(&c) != nullptr;
}

}  // namespace

// Each kind of world drawable: how to know one, and how to append its quads (numbered from
// `sequence` on) to the world list.
struct WorldDrawables::Kind {
    bool (*matches)(const Component& c);
    void (*append)(const Component& c, const View& view, std::vector<DrawQuad>& out,
                   uint32_t& sequence);
};

namespace {

// Tried in this order; a component is of the first kind that matches.
constexpr WorldDrawables::Kind kKinds[] = {
    {is<SpriteRenderer>, appendSprite},
    {is<ParticleSystem>, appendParticles},
    {is<TrailRenderer>, appendTrail},
};

}  // namespace

WorldDrawables::WorldDrawables(Engine& engine) : engine_(&engine) { drawables_.reserve(512); }

const std::vector<WorldDrawables::Drawable>& WorldDrawables::list() {
    scan_.update(
        engine_->scene(), [&] { drawables_.clear(); },
        [&](Component* c) {
            for (const Kind& kind : kKinds)
                if (kind.matches(*c)) {
                    drawables_.push_back({c, &kind});
                    break;
                }
        });
    return drawables_;
}

void buildWorldDrawList(Scene& scene, const Camera& camera, DrawList& list) {
    Vec2 center = camera.gameObject().position().xy();
    Vec2 half = camera.halfExtents();
    list.viewCenter = center;
    list.viewHalfExtents = half;
    list.clearColor = camera.background;
    list.world.clear();

    // A centre of (0, 0) with half extents (2.8125, 5) covers x from -2.8125 to 2.8125 and y from
    // -5 to 5.
    const View view{center - half, center + half};
    uint32_t sequence = 0;
    std::vector<DrawQuad>& out = list.world;
    for (const auto& d : scene.engine().worldDrawables().list())
        if (drawable(*d.component)) d.kind->append(*d.component, view, out, sequence);
    sortQuads(out);
}

}  // namespace platform
