// UI toolkit: layout, hit testing, taps, the drag area, texts and what gets drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/engine.h"
#include "platform/font.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/ui.h"

using namespace platform;

namespace {

// Counts the calls it receives, so a test can tell a missing event from a doubled one. Buttons and
// pointer areas reach these methods by the strings in the table, so those strings must match the
// handler names the fixture's helpers assign.
class Handlers : public Component {
  public:
    int clicks = 0, starts = 0, ends = 0;
    void click() { ++clicks; }
    void dragStart() { ++starts; }
    void dragEnd() { ++ends; }
    const EventTable* events() const override {
        // The table is a function-local static: it is built on the first call and shared by the
        // instances, which works because it holds member pointers and no object.
        static const EventTable table = makeEvents<Handlers>({{"click", &Handlers::click},
                                                              {"dragStart", &Handlers::dragStart},
                                                              {"dragEnd", &Handlers::dragEnd}});
        return &table;
    }
};

// Keeps recorded events in order of arrival for the text test to read back.
class Trace : public Recorder {
  public:
    std::vector<TraceEvent> events;
    void record(const TraceEvent& e) override { events.push_back(e); }
};

// A canvas at a 1080 x 1920 screen, so canvas units are pixels, and an object with handlers.
class UIFixture : public ::testing::Test {
  protected:
    // Must stay declared before the engine. Members are constructed in declaration order and
    // destroyed in reverse, so the recorder exists when the engine gets its address and outlives
    // the engine.
    Trace trace;
    Engine e{[this] {
        EngineServices s;
        s.recorder = &trace;
        return s;
    }()};
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    Handlers* handlers = nullptr;

    void SetUp() override {
        // At this screen size the canvas scale is 1. Tests that set another size have to convert
        // between units and pixels.
        e.setScreenSize({1080, 1920});
        canvasObject = &e.scene().createObject("Canvas");
        canvas = &canvasObject->addComponent<Canvas>();
        handlers = &e.scene().createObject("Game").addComponent<Handlers>();
        // Discards log messages so that they don't clutter the test output.
        e.log().setSink([](LogLevel, std::string_view) {});
    }
    // Runs one engine step of a sixtieth of a second. The pointer helpers end with it, so handler
    // counts can be read as soon as they return.
    void frame() { e.frame(1.0f / 60); }

    // An element at a rectangle of its parent, anchored at the parent's lower-left corner.
    GameObject& element(const std::string& name, Rect r, GameObject* parent = nullptr) {
        GameObject& o = e.scene().createObject(name, parent ? parent : canvasObject);
        auto& rt = o.addComponent<RectTransform>();
        // With both anchors on one point, sizeDelta is the full size, and with the pivot at the
        // lower-left corner anchoredPosition is that corner. The rectangle passed in therefore
        // comes out unchanged. Moving the pivot afterwards shifts the element, which the scale and
        // rotation test relies on.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = {r.x, r.y};
        rt.sizeDelta = {r.w, r.h};
        return o;
    }
    Image& image(const std::string& name, Rect r, GameObject* parent = nullptr) {
        return element(name, r, parent).addComponent<Image>();
    }
    Button& button(const std::string& name, Rect r, GameObject* parent = nullptr) {
        GameObject& o = element(name, r, parent);
        // The image makes the button something that is drawn, which the visible-button test needs.
        // A button without one is covered by its own test.
        o.addComponent<Image>();
        auto& b = o.addComponent<Button>();
        b.onClick = {&handlers->gameObject(), "click"};
        return b;
    }
    // The area has no graphic; it takes presses by its rectangle alone and sends both ends of a
    // drag to the shared Handlers object.
    PointerArea& area(const std::string& name, Rect r) {
        auto& a = element(name, r).addComponent<PointerArea>();
        a.target = &handlers->gameObject();
        a.dragStartHandler = "dragStart";
        a.dragEndHandler = "dragEnd";
        return a;
    }
    void press(Vec2 p) {
        e.input().pointerPress(p);
        frame();
    }
    void release(Vec2 p) {
        e.input().pointerRelease(p);
        frame();
    }
    void tap(Vec2 p) {
        press(p);
        release(p);
    }
    GameObject* hit(Vec2 p) { return e.ui().hitTest(p).hit; }
};

// Compares rectangles field by field within 0.001, since the layout goes through float arithmetic.
bool near(Rect a, Rect b) {
    auto eq = [](float x, float y) { return std::fabs(x - y) < 1e-3f; };
    return eq(a.x, b.x) && eq(a.y, b.y) && eq(a.w, b.w) && eq(a.h, b.h);
}

}  // namespace

// ---------------- layout ----------------

TEST_F(UIFixture, UILayoutScalesTheCanvasInLogSpace) {
    // A match of 0 follows the width and 1 the height, both relative to 1080 x 1920. In the last
    // row the ratios are 2 and 1; averaging their logarithms gives 2^0.5, about 1.414, where a
    // plain average would give 1.5.
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{540, 960}, 0, 0.5f},
        {{1080, 2340}, 0, 1.0f},
        {{1080, 2340}, 1, 2340.0f / 1920},
        {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        e.setScreenSize(c.screen);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
        // The canvas size is the screen divided by the scale: 540 x 960 at 0.5 is 1080 x 1920
        // units again.
        EXPECT_NEAR(canvas->size().x, c.screen.x / c.scale, 1e-2f);
        EXPECT_NEAR(canvas->size().y, c.screen.y / c.scale, 1e-2f);
    }
}

TEST_F(UIFixture, UILayoutAnchorsFollowTheCanvasAtTwoScreenSizes) {
    // Top-right corner, a stretched panel with margins, and a child centred at its bottom.
    auto& corner = e.scene().createObject("Pause", canvasObject).addComponent<RectTransform>();
    // Offsets count from the parent's top-right corner and the pivot is the element's own
    // top-right. The right edge is at 1080 - 20 = 1060 and the left at 860; the top is at height -
    // 30 and the bottom at height - 130.
    corner.anchorMin = corner.anchorMax = corner.pivot = {1, 1};
    corner.anchoredPosition = {-20, -30};
    corner.sizeDelta = {200, 100};
    GameObject& panelObject = e.scene().createObject("Panel", canvasObject);
    auto& panel = panelObject.addComponent<RectTransform>();
    panel.anchorMin = {0, 0};
    panel.anchorMax = {1, 1};
    // Between stretched anchors sizeDelta is added to the parent's size, so -40 leaves 1040 units
    // of width. The panel is centred, which makes the margin 20 on each side.
    panel.sizeDelta = {-40, -40};
    auto& child = e.scene().createObject("Play", &panelObject).addComponent<RectTransform>();
    // The child hangs on the panel, not on the canvas. The panel's bottom centre is (540, 20), so
    // the child starts at x = 540 - 50 = 490 and y = 20 + 10 = 30, whatever the height.
    child.anchorMin = child.anchorMax = {0.5f, 0};
    child.pivot = {0.5f, 0};
    child.anchoredPosition = {0, 10};
    child.sizeDelta = {100, 50};

    for (float height : {1920.0f, 2340.0f}) {
        e.setScreenSize({1080, height});  // match width: the canvas is 1080 wide, taller
        EXPECT_TRUE(near(corner.canvasRect(), {860, height - 130, 200, 100})) << height;
        EXPECT_TRUE(near(panel.canvasRect(), {20, 20, 1040, height - 40})) << height;
        EXPECT_TRUE(near(child.canvasRect(), {490, 30, 100, 50})) << height;
        // rect() is measured from the element's own pivot, here its bottom centre, so it does not
        // depend on the screen.
        EXPECT_TRUE(near(child.rect(), {-50, 0, 100, 50}));
    }

    // Animated properties move and resize it.
    const float to[2] = {-40, -60};
    // The loop left the screen at 2340 high. The new left edge is 1080 - 40 - 300 = 740 and the
    // new bottom is 2340 - 60 - 120 = 2160, with the anchors unchanged.
    EXPECT_TRUE(corner.animate("position", to, 2));
    const float size[2] = {300, 120};
    EXPECT_TRUE(corner.animate("size", size, 2));
    EXPECT_TRUE(near(corner.canvasRect(), {1080 - 340, 2340 - 180, 300, 120}));
}

// ---------------- hit testing ----------------

TEST_F(UIFixture, UIHitTopmostWinsAcrossHierarchyAndCanvases) {
    // The two squares overlap from 100 to 400 on both axes, so (50, 50) belongs to the lower one
    // alone and (150, 150) to both.
    GameObject& below = image("below", {0, 0, 400, 400}).gameObject();
    GameObject& above = image("above", {100, 100, 400, 400}).gameObject();
    frame();
    EXPECT_EQ(hit({50, 50}), &below);
    EXPECT_EQ(hit({150, 150}), &above);  // the later sibling is on top
    EXPECT_EQ(hit({700, 700}), nullptr);

    // A canvas created later but sorted lower stays underneath; a higher one covers.
    GameObject& other = e.scene().createObject("Overlay");
    auto& overlay = other.addComponent<Canvas>();
    overlay.sortOrder = -1;
    GameObject& cover = image("cover", {0, 0, 300, 300}, &other).gameObject();
    frame();
    EXPECT_EQ(hit({150, 150}), &above);
    // No frame runs after this assignment: a hit test must see the new canvas order at once.
    overlay.sortOrder = 1;
    EXPECT_EQ(hit({150, 150}), &cover);
}

// The base lies at the bottom under three elements of the same rectangle, each switched off in its
// own way. Getting the base back shows that none of the three stopped the search.
TEST_F(UIFixture, UIHitIgnoresWhatCannotTakeThePointer) {
    GameObject& base = image("base", {0, 0, 500, 500}).gameObject();
    Image& inactive = image("inactive", {0, 0, 500, 500});
    Image& transparentToRays = image("noRaycast", {0, 0, 500, 500});
    GameObject& grouped = element("grouped", {0, 0, 500, 500});
    auto& group = grouped.addComponent<CanvasGroup>();
    image("inGroup", {0, 0, 500, 500}, &grouped);
    inactive.gameObject().setActive(false);
    transparentToRays.raycastTarget = false;
    group.blocksRaycasts = false;
    frame();
    EXPECT_EQ(hit({10, 10}), &base);

    // Blocking is switched back on first, so the group's alpha of 0 is the one thing left that
    // lets the pointer through.
    group.blocksRaycasts = true;
    group.alpha = 0;  // hidden menus do not take the pointer either
    EXPECT_EQ(hit({10, 10}), &base);
    group.alpha = 1;
    EXPECT_EQ(hit({10, 10})->name, "inGroup");

    // An invisible image (colour alpha 0) still catches it, as a screen control would.
    group.gameObject().setActive(false);
    transparentToRays.raycastTarget = true;
    transparentToRays.color.a = 0;
    EXPECT_EQ(hit({10, 10}), &transparentToRays.gameObject());
}

TEST_F(UIFixture, UIHitFollowsTheElementsScaleAndRotation) {
    GameObject& box = image("box", {100, 100, 100, 100}).gameObject();
    // The position stays at (100, 100) while the pivot moves to the middle, so the box now spans
    // 50 to 150 on both axes.
    box.getComponent<RectTransform>()->pivot = {0.5f, 0.5f};  // now centred on (100, 100)
    frame();
    EXPECT_EQ(hit({60, 60}), &box);
    EXPECT_EQ(hit({160, 160}), nullptr);
    // Doubling about the pivot widens the span to 0 to 200, which takes in (160, 160).
    box.setLocalScale({2, 2, 1});
    EXPECT_EQ(hit({160, 160}), &box);
    box.setLocalScale({1, 1, 1});
    // The diamond's corners lie 50 * sqrt(2), about 70.7, from the centre along the axes, so a
    // point 65 to the right is inside. Along the diagonals its sides are just 50 away, and (145,
    // 145) is about 63.6 out.
    box.setLocalRotation(45);  // a diamond: its corners' directions are now outside
    EXPECT_EQ(hit({100 + 45, 100 + 45}), nullptr);
    EXPECT_EQ(hit({100 + 65, 100}), &box);
    // A zero scale has no inverse to bring the point into the element's space, so this case must
    // end as a miss even at the pivot itself.
    box.setLocalScale({0, 0, 1});  // popped out: hit nowhere
    EXPECT_EQ(hit({100, 100}), nullptr);
}

// Finding a button by handler name and tapping it both respect what lies on top, so automated play
// can press just what a player could.
TEST_F(UIFixture, UIHitCoveredButtonIsNotReachable) {
    Button& play = button("Play", {100, 100, 200, 100});
    Button& quit = button("Quit", {500, 100, 200, 100});
    // Handlers has no "quit" entry. The name serves the lookup alone, and this button is not
    // tapped here.
    quit.onClick.handler = "quit";
    frame();
    EXPECT_EQ(e.ui().findReachableButton("click"), &play);
    EXPECT_EQ(e.ui().findReachableButton("quit"), &quit);
    EXPECT_EQ(e.ui().findReachableButton("missing"), nullptr);

    // The dialog spans 0 to 400 and covers Play, at 100 to 300 by 100 to 200. Quit starts at x =
    // 500 and stays clear of it.
    GameObject& dialog = image("Dialog", {0, 0, 400, 400}).gameObject();
    EXPECT_EQ(e.ui().findReachableButton("click"), nullptr);
    // A refused tap returns false and must not call the handler, which the unchanged count
    // confirms.
    EXPECT_FALSE(e.ui().tapButton(play));
    EXPECT_EQ(handlers->clicks, 0);

    dialog.setActive(false);
    quit.interactable = false;
    EXPECT_EQ(e.ui().findReachableButton("quit"), nullptr);
    // The handler has run by the time tapButton returns; no frame is needed before reading the
    // count.
    EXPECT_TRUE(e.ui().tapButton(play));
    EXPECT_EQ(handlers->clicks, 1);
}

TEST_F(UIFixture, UIHitAButtonCatchesThePointerOverItsRectangleWithoutAGraphic) {
    // A word on a shade, as the loss menu's "No thanks": the label does not take rays.
    image("Shade", {0, 0, 1080, 1920});
    // The link spans 340 to 740 by 600 to 710, so (540, 655) is its centre and (540, 500) falls on
    // the shade below it. The button must win over the shade although it has no image of its own.
    GameObject& link = element("No thanks", {340, 600, 400, 110});
    auto& b = link.addComponent<Button>();
    b.onClick = {&handlers->gameObject(), "click"};
    element("Label", {0, 0, 400, 110}, &link).addComponent<Text>("No thanks").raycastTarget = false;
    frame();
    EXPECT_EQ(e.ui().hitTest({540, 655}).button, &b);
    EXPECT_EQ(e.ui().hitTest({540, 500}).button, nullptr);  // the shade around it
    tap({540, 655});
    EXPECT_EQ(handlers->clicks, 1);
}

// Of the three buttons one is left: Covered lies wholly within the dialog, and Faded is hidden by
// its group's alpha of 0.
TEST_F(UIFixture, UIVisibleButtonsAreTheOnesDrawnAndNotCovered) {
    Button& play = button("Play", {100, 100, 200, 100});
    Button& covered = button("Covered", {500, 100, 200, 100});
    Button& faded = button("Faded", {100, 600, 200, 100});
    faded.gameObject().addComponent<CanvasGroup>().alpha = 0;
    // What a child draws counts as the button's own.
    image("Icon", {0, 0, 200, 300}, &play.gameObject()).raycastTarget = false;
    image("Dialog", {450, 50, 300, 200});
    frame();
    auto visible = e.ui().visibleButtons();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].button, &play);
    EXPECT_TRUE(near(visible[0].drawn, {100, 100, 200, 300}));
    (void)covered;
}

// ---------------- taps ----------------

TEST_F(UIFixture, UITapCallsTheHandlerOnceOnReleaseOverTheButton) {
    Button& b = button("Play", {100, 100, 200, 100});
    const Vec2 on{150, 150}, off{600, 600};
    press(on);
    EXPECT_EQ(handlers->clicks, 0);
    frame();  // held
    EXPECT_EQ(handlers->clicks, 0);
    release(on);
    EXPECT_EQ(handlers->clicks, 1);
    frame();
    EXPECT_EQ(handlers->clicks, 1);

    // Neither half of a gesture is enough: leaving before the release cancels the click, and
    // arriving while already held does not start one.
    press(on);
    release(off);  // slid off
    press(off);
    release(on);  // slid on
    EXPECT_EQ(handlers->clicks, 1);

    // Both edges reach the engine before a single frame. Looking just at the pointer's state at
    // the end of the frame would lose this tap.
    e.input().pointerPress(on);  // down and up within one frame
    e.input().pointerRelease(on);
    frame();
    EXPECT_EQ(handlers->clicks, 2);

    press(on);
    // The press was valid, so the button has to be judged again at the release. The count stays at
    // 2.
    b.gameObject().setActive(false);  // the menu closed while held
    release(on);
    EXPECT_EQ(handlers->clicks, 2);
}

TEST_F(UIFixture, UITapIgnoredByButtonsThatCannotReact) {
    Button& b = button("Play", {100, 100, 200, 100});
    auto& group = canvasObject->addComponent<CanvasGroup>();
    // Each row turns off one of three switches and leaves the other two on, so a row that fails
    // names the switch that was ignored. Both the pointer and tapButton must refuse.
    struct Case {
        const char* what;
        bool interactable, enabled, groupInteractable;
    } cases[] = {
        {"not interactable", false, true, true},
        {"disabled", true, false, true},
        {"group not interactable", true, true, false},
    };
    for (const Case& c : cases) {
        b.interactable = c.interactable;
        b.enabled = c.enabled;
        group.interactable = c.groupInteractable;
        tap({150, 150});
        EXPECT_EQ(handlers->clicks, 0) << c.what;
        EXPECT_FALSE(e.ui().tapButton(b)) << c.what;
    }
    // A non-interactable button swallows the tap instead of passing it to a button around it.
    b.enabled = true;
    group.interactable = true;
    // Inner is placed relative to Play and covers 110 to 160 on both axes. (120, 120) lands on it
    // and goes no further, while (250, 150) lands on Play alone.
    Button& inner = button("Inner", {10, 10, 50, 50}, &b.gameObject());
    inner.interactable = false;
    tap({120, 120});
    EXPECT_EQ(handlers->clicks, 0);
    tap({250, 150});
    EXPECT_EQ(handlers->clicks, 1);
}

// A button in a template points at the template's own root. Instantiating must redirect that
// target to the root of the copy; otherwise the click would be counted on the template.
TEST_F(UIFixture, UITapReachesTheCopyOfATemplatedTarget) {
    Template menu = e.scene().createTemplate("Menu");
    auto& own = menu.root()->addComponent<Handlers>();
    auto& rt = menu.root()->addComponent<RectTransform>();
    // Full stretch with no size change makes the menu as large as its parent, so the middle of the
    // screen is sure to hit it.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    GameObject& b = e.scene().createObject("Close", menu.root());
    b.addComponent<Image>();
    b.addComponent<Button>().onClick = {menu.root(), "click"};
    GameObject& copy = e.scene().instantiate(menu, canvasObject);
    frame();
    tap({540, 960});  // the button fills the menu, which fills the canvas
    EXPECT_EQ(copy.getComponent<Handlers>()->clicks, 1);
    EXPECT_EQ(own.clicks, 0);
}

// ---------------- drag area ----------------

TEST_F(UIFixture, UIPointerAreaReportsDragStartOnPressAndDragEndOnRelease) {
    // The area ends at y = 1500, so 1800 is outside. Where the press happens decides whether a
    // drag starts; where the release happens does not matter to its end.
    PointerArea& a = area("Drag", {0, 0, 1080, 1500});
    press({500, 500});
    EXPECT_EQ(handlers->starts, 1);
    EXPECT_EQ(handlers->ends, 0);
    frame();
    release({500, 1800});  // let go outside the area
    EXPECT_EQ(handlers->starts, 1);
    EXPECT_EQ(handlers->ends, 1);

    press({500, 1800});  // outside: nothing
    release({500, 500});
    EXPECT_EQ(handlers->starts, 1);
    EXPECT_EQ(handlers->ends, 1);

    press({500, 500});
    // Hiding the area must not lose the end of the drag, or the game would go on as if the finger
    // were still down. Both counts stand at 2 after this release.
    a.gameObject().setActive(false);  // the game hides it mid-drag
    release({500, 500});
    EXPECT_EQ(handlers->ends, 2);

    a.gameObject().setActive(true);
    press({500, 500});
    // Destroying is different from hiding: there is no area left to report, so the third start
    // stays without an end. The engine must not use the old pointer when the release comes.
    e.scene().destroy(a.gameObject());
    frame();
    release({500, 500});  // gone: no drag end, no crash
    EXPECT_EQ(handlers->starts, 3);
    EXPECT_EQ(handlers->ends, 2);
}

TEST_F(UIFixture, UIPointerStormsNeverCrashOrDoubleReport) {
    area("Drag", {0, 0, 1080, 1920});
    release({10, 10});  // release without press
    EXPECT_EQ(handlers->ends, 0);
    // The fifteen edges finish with the pointer down. Together with the press that follows they
    // give one start, and the single release gives one end, so the pairs stay balanced.
    for (int i = 0; i < 5; ++i) {  // many edges in one frame
        e.input().pointerPress({10, 10});
        e.input().pointerRelease({10, 10});
        e.input().pointerPress({20, 20});
    }
    frame();
    press({30, 30});  // a press while already held is no new press
    EXPECT_EQ(handlers->starts, 1);
    release({30, 30});
    EXPECT_EQ(handlers->ends, 1);
    EXPECT_EQ(handlers->starts, handlers->ends);
}

// ---------------- text ----------------

TEST_F(UIFixture, UITextRecordsOnlyRealChanges) {
    GameObject& header = element("Header", {0, 0, 100, 100});
    auto& score = element("Score", {0, 0, 100, 100}, &header).addComponent<Text>();
    score.setText("built");  // content of the scene as it is built: not a change
    e.frame(1.0f / 60);
    score.setText("0");
    score.setText("0");
    score.setText("12");
    score.setRichText(true);  // the game's refresh: no change of text, no record
    score.setRichText(false);
    score.setText("12");
    ASSERT_EQ(trace.events.size(), 2u);
    EXPECT_EQ(trace.events[0].kind, TraceEvent::Kind::Text);
    EXPECT_EQ(trace.events[0].name, "0");
    // The record names the element by its path of object names from the root down, so renaming a
    // parent changes it.
    EXPECT_EQ(trace.events[0].detail, "Canvas/Header/Score");
    EXPECT_EQ(trace.events[1].name, "12");
}

namespace {
// A font of 10-unit glyphs 'a', 'b', '×' and '?', advance 10, at base size 10.
Font testFont(const Texture* atlas) {
    // The glyphs share one size, bearing and advance, so expected positions follow from the number
    // of characters alone. The font keeps the atlas pointer, so the texture has to outlive it.
    Font f;
    f.baseSize = 10;
    f.lineHeight = 12;
    f.ascent = 10;
    f.descent = 2;
    f.atlas = atlas;
    // '?' is included because it stands in for characters the font lacks. 0xD7 is the
    // multiplication sign, which takes two bytes in UTF-8 and shows that text is read by code
    // point.
    for (uint32_t cp : {uint32_t('a'), uint32_t('b'), uint32_t('?'), uint32_t(0xD7)})
        f.addGlyph({cp, {0, 0, 0.25f, 0.25f}, {8, 10}, {1, 10}, 10});
    return f;
}
}  // namespace

TEST_F(UIFixture, UITextDrawsGlyphsAndHidesRichTags) {
    Texture atlas;
    atlas.width = atlas.height = 64;
    atlas.sdf = true;
    Font font = testFont(&atlas);
    auto& label = element("Label", {100, 100, 400, 40}).addComponent<Text>();
    label.font = &font;
    // Twice the base size, so the font's measures double: an advance of 10 becomes 20 and a line
    // height of 12 becomes 24.
    label.fontSize = 20;
    label.horizontalAlign = HorizontalAlign::Left;
    DrawList list;
    frame();

    // Four characters remain once the tags are taken out: a, ×, b and a. The colour's last two
    // digits are its alpha, 80 in hexadecimal, which is 128 of 255.
    label.setText("a×<color=#FF000080>b</color><size=40>a</size>");
    label.setRichText(true);
    e.ui().buildDrawList(list);
    ASSERT_EQ(list.ui.size(), 4u);
    for (const DrawQuad& q : list.ui) {
        EXPECT_EQ(q.material, DrawMaterial::SdfText);
        EXPECT_EQ(q.texture, &atlas);
    }
    EXPECT_NEAR(list.ui[0].pos[0].x, 100 + 2, 1e-3f);  // bearing 1 at twice the base size
    EXPECT_NEAR(list.ui[2].color.r, 1, 1e-3f);
    EXPECT_NEAR(list.ui[2].color.g, 0, 1e-3f);
    EXPECT_NEAR(list.ui[2].color.a, 128 / 255.0f, 1e-3f);
    // pos[0] and pos[2] are opposite corners, so their difference is the glyph's height: 10 units
    // at four times the base size.
    EXPECT_NEAR(list.ui[3].pos[2].y - list.ui[3].pos[0].y, 40, 1e-3f);  // <size=40>
    // Measuring has to skip the tags as drawing does, and the last letter's advance grows to 40
    // with its size.
    EXPECT_NEAR(font.measure(label.text(), 20, true), 20 + 20 + 20 + 40, 1e-3f);

    label.setRichText(false);  // tags drawn as written: unknown characters fall back to '?'
    e.ui().buildDrawList(list);
    EXPECT_EQ(list.ui.size(), label.text().size() - 1);  // '×' is two bytes

    // Right alignment puts the end of the line at the right edge; wrapping stacks lines.
    label.setText("ab ab");
    label.horizontalAlign = HorizontalAlign::Right;
    label.verticalAlign = VerticalAlign::Top;
    e.ui().buildDrawList(list);
    ASSERT_EQ(list.ui.size(), 4u);
    // The last glyph's advance of 20 ends at the right edge, 100 + 400 = 500. Its quad starts at
    // 480 plus the doubled bearing of 2.
    EXPECT_NEAR(list.ui[3].pos[0].x, 500 - 20 + 2, 1e-3f);
    EXPECT_NEAR(list.ui[0].pos[0].y, list.ui[3].pos[0].y, 1e-3f);  // one line
    // "ab" takes 40 units and fits in 50, but the second word does not, so the line breaks at the
    // space. Quad 2 is then the 'a' of the second line, one line height of 24 below the first.
    label.gameObject().getComponent<RectTransform>()->sizeDelta = {50, 40};
    e.ui().buildDrawList(list);
    ASSERT_EQ(list.ui.size(), 4u);
    EXPECT_NEAR(list.ui[0].pos[0].y - list.ui[2].pos[0].y, 24, 1e-3f);  // two lines
}

TEST_F(UIFixture, UITextOutlineRingsEveryGlyphUnderTheLettersAndFadesWithThem) {
    Texture atlas;
    atlas.width = atlas.height = 64;
    atlas.sdf = true;
    Font font = testFont(&atlas);
    auto& label = element("Label", {100, 100, 400, 40}).addComponent<Text>("ab");
    label.font = &font;
    label.fontSize = 20;
    // The outline's own alpha is 1, so the 0.5 expected on its copies can come from the text
    // colour alone.
    label.color = {1, 1, 1, 0.5f};
    label.outlineColor = {0, 0, 0.2f, 1};
    label.outlineWidth = 3;
    DrawList list;
    frame();
    e.ui().buildDrawList(list);
    ASSERT_EQ(list.ui.size(), 2u * 13);  // twelve outline copies of each glyph, then the glyph
    // The 24 outline quads come before the two letters, so no outline covers a neighbouring
    // letter. Index 24 is the plain 'a' that the copies are measured against.
    const DrawQuad& plainA = list.ui[24];
    for (size_t i = 0; i < 24; ++i) {
        const DrawQuad& q = list.ui[i];
        EXPECT_NEAR(q.color.b, 0.2f, 1e-3f);
        EXPECT_NEAR(q.color.a, 0.5f, 1e-3f);  // the text's own alpha
        if (i % 2 == 0) {                     // an 'a': around the plain one, the width away
            // Copies alternate between 'a' and 'b', so an even index is an 'a'. Its offset from
            // the plain letter has the outline's width as length, whatever its direction.
            const Vec2 d = q.pos[0] - plainA.pos[0];
            EXPECT_NEAR(d.magnitude(), 3, 1e-3f);
        }
    }
    // Red tells the layers apart: 1 in the letters, 0 in the outline.
    EXPECT_NEAR(list.ui[24].color.r, 1, 1e-3f);
    EXPECT_NEAR(list.ui[25].color.r, 1, 1e-3f);
}

// A missing font is a valid state: the text gives no quads and a width of 0, with no fallback
// font.
TEST_F(UIFixture, UITextWithoutAFontDrawsAndMeasuresNothing) {
    auto& label = element("Label", {0, 0, 400, 40}).addComponent<Text>("Score 12 ×3");
    DrawList list;
    frame();
    e.ui().buildDrawList(list);
    EXPECT_TRUE(list.ui.empty());
    EXPECT_EQ(label.preferredWidth(), 0);
}

// A burst under a canvas (the new-record board's) is drawn by the UI, at its element and faded
// with it; the world list leaves it alone.
TEST_F(UIFixture, ParticlesUnderACanvasAreDrawnAtTheirElement) {
    GameObject& board = element("Board", {500, 900, 80, 120});
    auto& group = board.addComponent<CanvasGroup>();
    auto& ps = board.addComponent<ParticleSystem>();
    // These settings leave nothing to chance. No particles come by themselves, and with no radius
    // and no speed the emitted ones stay at the origin with a size of 10, so count and position
    // can be tested exactly.
    ps.inCanvas = true;
    ps.simulationSpace = SimulationSpace::Local;
    ps.looping = false;
    ps.rateOverTime = 0;
    ps.radius = 0;
    ps.startSpeed = FloatRange{0};
    ps.startSize = FloatRange{10};
    ps.startLifetime = FloatRange{5};
    frame();
    ps.emit(3);
    DrawList list;
    e.ui().buildDrawList(list);
    ASSERT_EQ(list.ui.size(), 3u);
    for (const DrawQuad& q : list.ui) {
        // The middle between opposite corners is the particle's centre. It matches the board's
        // corner because element() puts the pivot there.
        EXPECT_NEAR((q.pos[0].x + q.pos[2].x) / 2, 500, 1e-2f);  // the element's pivot
        EXPECT_NEAR((q.pos[0].y + q.pos[2].y) / 2, 900, 1e-2f);
        EXPECT_NEAR(q.pos[2].x - q.pos[0].x, 10, 1e-2f);
    }
    // The group's alpha multiplies the particle's own, so the expected value is taken from the
    // particle and not assumed to be 1.
    group.alpha = 0.5f;
    e.ui().buildDrawList(list);
    ASSERT_EQ(list.ui.size(), 3u);
    EXPECT_NEAR(list.ui[0].color.a, 0.5f * ps.particle(0).color.a, 1e-3f);
}

// ---------------- drawing ----------------

TEST_F(UIFixture, UIDrawFillsCutsAndFadesInCanvasOrder) {
    // The scale is 0.5, so the bar of 200 x 100 units is drawn as 100 x 50 pixels.
    e.setScreenSize({540, 960});  // half scale: quads come out in screen pixels
    Texture tex;
    Sprite sprite;
    sprite.texture = &tex;
    Image& bar = image("Bar", {0, 0, 200, 100});
    bar.sprite = &sprite;
    bar.type = ImageType::Filled;
    bar.setFillAmount(0.25f);
    // The faded element has no graphic and gives no quad. Its group's 0.5 multiplies the dot's 0.5
    // to the 0.25 expected below.
    GameObject& faded = element("Faded", {0, 0, 100, 100});
    faded.addComponent<CanvasGroup>().alpha = 0.5f;
    Image& dot = image("Dot", {0, 0, 10, 10}, &faded);
    dot.color = {1, 1, 1, 0.5f};
    // Created last but sorted at -5, this canvas must come first in the list. The order is then
    // Behind, Bar, Dot.
    GameObject& overlayObject = e.scene().createObject("Back");
    overlayObject.addComponent<Canvas>().sortOrder = -5;
    image("Behind", {0, 0, 10, 10}, &overlayObject);
    DrawList list;
    frame();

    e.ui().buildDrawList(list);
    EXPECT_EQ(list.canvasSize, Vec2(540, 960));
    ASSERT_EQ(list.ui.size(), 3u);
    EXPECT_EQ(list.ui[0].sortKey, -5);  // the lower canvas first
    const DrawQuad& q = list.ui[1];
    EXPECT_EQ(q.texture, &tex);
    EXPECT_NEAR(q.pos[1].x, 25, 1e-3f);  // a quarter of 200 units at half scale
    EXPECT_NEAR(q.pos[2].y, 50, 1e-3f);
    // The texture is cut along with the quad: a quarter fill shows a quarter of the picture
    // instead of squeezing in the whole.
    EXPECT_NEAR(q.uv[1].x, 0.25f, 1e-5f);
    EXPECT_NEAR(list.ui[2].color.a, 0.25f, 1e-5f);

    // The radial counts fit pieces of an eighth of a turn: 0.25 needs two and 0.3 needs 2.4, so
    // three. A full circle is one plain quad, and an empty bar draws nothing.
    struct Case {
        FillMethod method;
        float amount;
        size_t quads;
    } cases[] = {
        {FillMethod::Vertical, 0.5f, 1},  {FillMethod::Radial360, 0.25f, 2},
        {FillMethod::Radial360, 0.3f, 3}, {FillMethod::Radial360, 1, 1},
        {FillMethod::Horizontal, 0, 0},
    };
    for (const Case& c : cases) {
        bar.fillMethod = c.method;
        bar.setFillAmount(c.amount);
        e.ui().buildDrawList(list);
        // The two added quads are Behind and Dot, which are drawn whatever the bar does.
        EXPECT_EQ(list.ui.size(), c.quads + 2) << int(c.method) << " " << c.amount;
    }
    // A quarter turn clockwise from the top ends at the middle of the right edge.
    bar.fillMethod = FillMethod::Radial360;
    bar.setFillAmount(0.25f);
    // Quad 0 is Behind, so quads 1 and 2 are the bar's two pieces and the second holds the end of
    // the sweep. On a bar of 100 x 50 pixels the middle of the right edge is (100, 25).
    e.ui().buildDrawList(list);
    EXPECT_NEAR(list.ui[2].pos[2].x, 100, 1e-3f);
    EXPECT_NEAR(list.ui[2].pos[2].y, 25, 1e-3f);

    // The fill amount is clamped to 0 to 1 by both ways of setting it: 3 becomes 1 and -1 becomes
    // 0. An animated value out of range is still accepted, so animate returns true.
    const float over = 3;
    EXPECT_TRUE(bar.animate("fillAmount", &over, 1));
    EXPECT_EQ(bar.fillAmount(), 1);
    bar.setFillAmount(-1);
    EXPECT_EQ(bar.fillAmount(), 0);
}
