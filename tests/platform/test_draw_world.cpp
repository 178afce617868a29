// The world draw list: sorted by layer and order, culled to the view, destroyed objects forgotten.
#include <gtest/gtest.h>

#include "platform/render_fixture.h"

TEST_F(RenderDrawList, SortsByLayerThenOrderStablyAndCulls) {
    camera->gameObject().setLocalPosition({1, 2, -10});
    camera->background = {0.2f, 0.3f, 0.4f, 1};
    // id in the red channel; (layer, order) pairs; ties keep creation order.
    const struct {
        int layer, order;
        Vec3 pos;
    } sprites[] = {
        {1, 0, {1, 2}},  {0, 5, {1, 2}},   {0, -3, {1, 2}},      {0, 5, {1, 2}},
        {-1, 9, {1, 2}}, {0, 5, {100, 0}}, {0, 0, {4.3f, 2, 0}},  // last: half in view
    };
    int id = 0;
    for (const auto& s : sprites) {
        auto& r = object("sprite", s.pos).addComponent<SpriteRenderer>(&square);
        r.sortingLayer = s.layer;
        r.sortingOrder = s.order;
        r.color = {static_cast<float>(id++), 1, 1, 1};
    }
    // Not drawn: hidden, disabled, inactive, transparent, on a template.
    object("hidden", {1, 2}).addComponent<SpriteRenderer>(&square).visible = false;
    object("disabled", {1, 2}).addComponent<SpriteRenderer>(&square).enabled = false;
    GameObject& off = object("inactive", {1, 2});
    off.addComponent<SpriteRenderer>(&square);
    off.setActive(false);
    object("clear", {1, 2}).addComponent<SpriteRenderer>(&square).color.a = 0;
    Template t = engine.scene().createTemplate("template");
    t.root()->addComponent<SpriteRenderer>(&square);
    // Particles: one in the world on layer 0 order 1, one for the UI.
    auto& ps = quietEmitter(object("sparks", {1, 2}));
    ps.sortingOrder = 1;
    ps.startSize = 0.1f;
    auto& ui = quietEmitter(object("ui sparks", {1, 2}));
    ui.inCanvas = true;
    frames(1);
    ps.emit(2);
    ui.emit(3);

    DrawList list;
    buildWorldDrawList(engine.scene(), *camera, list);
    expectNear(list.viewCenter, {1, 2}, "view centre");
    expectNear(list.viewHalfExtents, {2.8125f, 5}, "view half extents");
    EXPECT_EQ(list.clearColor, camera->background);

    std::vector<int> order;
    for (const DrawQuad& q : list.world) order.push_back(q.texture ? int(q.color.r) : -1);
    // -1: a particle (plain colour, no sprite).
    EXPECT_EQ(order, (std::vector<int>{4, 2, 6, -1, -1, 1, 3, 0}));
    for (size_t i = 1; i < list.world.size(); ++i) {
        if (list.world[i - 1].sortKey != list.world[i].sortKey) continue;
        EXPECT_LT(list.world[i - 1].sequence, list.world[i].sequence)
            << "equal keys must keep submission order";
    }

    // The UI gets its own quads, mapped into its frame.
    std::vector<DrawQuad> uiQuads;
    uint32_t seq = 0;
    Affine2 toCanvas = Affine2::trs({540, 960}, 0, {100, 100});
    ui.appendQuads(uiQuads, seq, toCanvas);
    ASSERT_EQ(uiQuads.size(), 3u);
    expectNear(quadCenter(uiQuads[0]), toCanvas.apply(ui.particlePosition(0)), "canvas frame");

    // Rebuilding reuses the list's storage.
    const DrawQuad* storage = list.world.data();
    frames(1);
    buildWorldDrawList(engine.scene(), *camera, list);
    EXPECT_EQ(list.world.size(), order.size());
    EXPECT_EQ(list.world.data(), storage);
}

TEST_F(RenderDrawList, ForgetsDestroyedObjects) {
    GameObject& a = object("a");
    a.addComponent<SpriteRenderer>(&square);
    object("b").addComponent<SpriteRenderer>(&square).color.r = 0.5f;
    frames(1);
    DrawList list;
    buildWorldDrawList(engine.scene(), *camera, list);
    EXPECT_EQ(list.world.size(), 2u);
    engine.scene().destroy(a);
    frames(1);
    object("c").addComponent<SpriteRenderer>(&square).color.r = 0.25f;
    buildWorldDrawList(engine.scene(), *camera, list);
    ASSERT_EQ(list.world.size(), 2u);
    EXPECT_EQ(list.world[0].color.r, 0.5f);
    EXPECT_EQ(list.world[1].color.r, 0.25f);
}

TEST(RenderDrawListSort, KeepsSubmissionOrderWithinEqualKeysOnLongLists) {
    // Long enough that an unstable sort would shuffle ties.
    std::vector<DrawQuad> quads(200);
    for (uint32_t i = 0; i < quads.size(); ++i) {
        quads[i].sortKey = drawSortKey(static_cast<int>(i % 3) - 1, static_cast<int>(i % 2));
        quads[i].sequence = i;
    }
    sortQuads(quads);
    for (size_t i = 1; i < quads.size(); ++i) {
        const DrawQuad &a = quads[i - 1], &b = quads[i];
        ASSERT_TRUE(a.sortKey < b.sortKey || (a.sortKey == b.sortKey && a.sequence < b.sequence))
            << "at " << i;
    }
    // Layer outranks order: the lowest layer with the highest order still comes first.
    EXPECT_LT(drawSortKey(-1, 32767), drawSortKey(0, -32768));
    EXPECT_LT(drawSortKey(0, 1000000), drawSortKey(1, -1000000));  // orders clamp, not wrap
}
