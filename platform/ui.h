#pragma once
// UI toolkit: canvases, anchored rectangles, groups, texts, images, buttons and the drag area.
//
// Each Canvas lays out its tree in canvas units: (0, 0) its lower-left corner, y up, the size
// being the screen scaled to the reference resolution. A canvas unit is scaleFactor() screen
// pixels. An object's rectangle comes from its RectTransform relative to the parent's rectangle
// (an object without one fills its parent); the object's local scale and rotation then turn and
// scale it about its pivot, and that carries down to its children. GameObject positions play no
// part. Only the outermost Canvas of a tree counts; a Canvas inside another is an ordinary
// element.
//
// Drawing and hit testing follow the same order: canvases by sortOrder (then creation), and
// within a canvas depth-first hierarchy order, later on top. An object shows one graphic (its
// first Image, RawImage or Text). The pointer is caught by graphics that take rays, by drag
// areas and by buttons, each over its own rectangle.
//
// Handlers (buttons, drag area) are method names called with GameObject::sendMessage on a target
// object; a null target means the component's own object.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Engine;
class Font;
class ParticleSystem;
struct Sprite;
struct Texture;
class UISystem;

// Common base, so the UI system can sort an object's components with one cast.
class UIComponent : public Component {
  public:
    enum class Kind : uint8_t { Canvas, RectTransform, CanvasGroup, Graphic, Button, PointerArea };
    virtual Kind uiKind() const = 0;
};

class Canvas : public UIComponent {
  public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  // 0: match width, 1: match height, log-space in between
    // Instead: the canvas holds the whole reference rectangle on a screen of any shape, and is
    // larger than it along the screen's longer side (nothing laid out for the reference size
    // leaves the screen).
    bool expand = false;
    int sortOrder = 0;  // higher: drawn on top and hit first

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // Canvas size in canvas units.
    Vec2 size() const;

    Kind uiKind() const override { return Kind::Canvas; }
    void awake() override;
    void onDestroy() override;

  private:
    friend class UISystem;
    uint32_t serial_ = 0;  // registration order, breaks sortOrder ties
};

class RectTransform : public UIComponent {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // The laid-out rectangle relative to the pivot (x, y the lower-left corner), canvas units.
    Rect rect() const;
    // The laid-out rectangle in its canvas: lower-left corner and size, before scale and
    // rotation. Computed on demand from the current fields.
    Rect canvasRect() const;
    // The rectangle this one would get inside a parent rectangle.
    Rect placeIn(const Rect& parent) const;

    Kind uiKind() const override { return Kind::RectTransform; }
    // "position" (anchored position) and "size" (size delta), two values each.
    bool animate(std::string_view property, const float* values, int count) override;
};

class CanvasGroup : public UIComponent {
  public:
    float alpha = 1;  // multiplies the alpha of everything below
    bool interactable = true;
    bool blocksRaycasts = true;

    Kind uiKind() const override { return Kind::CanvasGroup; }
    // "alpha", "interactable" and "blocksRaycasts" (above 0.5: on).
    bool animate(std::string_view property, const float* values, int count) override;
};

// Anything drawn: images, raw images, texts.
class Graphic : public UIComponent {
  public:
    Color color = Color::white();
    bool raycastTarget = true;

    Kind uiKind() const override { return Kind::Graphic; }
    // "color" (3 or 4 values) and "alpha".
    bool animate(std::string_view property, const float* values, int count) override;

  protected:
    friend class UISystem;
    enum class Shape : uint8_t { Image, RawImage, Text };
    explicit Graphic(Shape shape) : shape_(shape) {}
    Shape shape_;
};

enum class HorizontalAlign : uint8_t { Left, Center, Right };
enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

class Text : public Graphic {
  public:
    Text() : Graphic(Shape::Text) {}
    explicit Text(std::string text) : Graphic(Shape::Text), text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    // Records the change for the trace when the string differs.
    void setText(std::string text);
    bool richText() const { return richText_; }
    void setRichText(bool on) {
        if (on != richText_) ++textVersion_;
        richText_ = on;
    }

    float fontSize = 40;
    // Above 0: drawn at the largest size from fontSize down to this at which the lines fit the
    // rectangle (with room above for the accents of capitals).
    float minFontSize = 0;
    HorizontalAlign horizontalAlign = HorizontalAlign::Center;
    VerticalAlign verticalAlign = VerticalAlign::Middle;
    bool wrap = true;            // break lines at spaces to fit the width
    float lineSpacing = 1;       // multiplies the font's line height
    const Font* font = nullptr;  // null: the UI system's default font, if any
    // An outline round the glyphs, so the text reads on any background; width and offset in
    // canvas units, width 0 for none.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    Vec2 outlineOffset{0, 0};

    // The font in use (own or default); null headless.
    const Font* effectiveFont() const;
    // Width of the widest line, unwrapped; 0 without a font.
    float preferredWidth() const;
    // The size it is drawn at in a rectangle `box` canvas units wide and high (fontSize unless
    // minFontSize lets it shrink); fontSize without a font.
    float fittedSize(Vec2 box) const;

  private:
    float searchFittedSize(const Font& face, Vec2 box) const;
    std::string text_;
    bool richText_ = false;
    uint32_t textVersion_ = 0;  // bumped by setText and setRichText
    // The last fittedSize and what it was found for: the search lays the text out at every
    // size down from fontSize, so a frame of steady play reuses it.
    struct Fit {
        Vec2 box{-1, -1};
        float fontSize = 0, minFontSize = 0, lineSpacing = 0;
        const Font* font = nullptr;
        bool wrap = false;
        uint32_t textVersion = 0;
        float size = 0;
    };
    mutable Fit fit_;
};

enum class ImageType : uint8_t { Simple, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
  public:
    Image() : Graphic(Shape::Image) {}
    explicit Image(const Sprite* s) : Graphic(Shape::Image), sprite(s) {}

    const Sprite* sprite = nullptr;  // null: a plain colour rectangle
    ImageType type = ImageType::Simple;
    // Horizontal fills from the left, vertical from the bottom, radial from the top.
    FillMethod fillMethod = FillMethod::Horizontal;
    bool fillClockwise = true;  // radial only
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount);  // clamped to 0..1

    // Adds "fillAmount" to the graphic's properties.
    bool animate(std::string_view property, const float* values, int count) override;

  private:
    float fillAmount_ = 1;
};

class RawImage : public Graphic {
  public:
    RawImage() : Graphic(Shape::RawImage) {}

    const Texture* texture = nullptr;  // null: a plain colour rectangle
    Rect uvRect{0, 0, 1, 1};           // texture space, y downward from the top row
};

// A method to call by name on a target object.
struct UICall {
    GameObject* target = nullptr;  // null: the component's own object
    std::string handler;
};

class Button : public UIComponent {
  public:
    bool interactable = true;
    UICall onClick;
    // Tints the graphic on the button's object while it is held down.
    bool tintWhenPressed = false;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};

    Kind uiKind() const override { return Kind::Button; }
    void remap(const CloneMap& map) override { onClick.target = map(onClick.target); }
};

// A screen control: a press on it is reported as drag start, the release (wherever the pointer is
// then, and even if the area was deactivated meanwhile) as drag end. It catches the pointer
// without a graphic.
class PointerArea : public UIComponent {
  public:
    GameObject* target = nullptr;  // null: its own object
    std::string dragStartHandler;
    std::string dragEndHandler;

    Kind uiKind() const override { return Kind::PointerArea; }
    void remap(const CloneMap& map) override { target = map(target); }
};

class UISystem {
  public:
    explicit UISystem(Engine& engine);
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // Turns this frame's pointer edges into taps and drag start / end calls.
    void processInput();
    // Lays out every active canvas for drawing and hit testing.
    void layout();
    // Replaces DrawList::ui with this frame's UI, in screen pixels ((0, 0) lower-left), and sets
    // DrawList::canvasSize to the screen size. Quads come in drawing order, sortKey being the
    // canvas's sortOrder. Text quads carry sdfSoftness = atlas pixels under one screen pixel.
    void buildDrawList(DrawList& list);

    // What a press at a screen point reaches: the Button or PointerArea on the topmost hit
    // element or its nearest ancestor. button is set only if it would react. hit is the
    // topmost element's object (null when nothing was hit).
    struct PointerTarget {
        Button* button = nullptr;
        PointerArea* area = nullptr;
        GameObject* hit = nullptr;
    };
    PointerTarget hitTest(Vec2 screen);

    // An active, interactable button with that handler whose centre is not covered; else null.
    Button* findReachableButton(std::string_view handler);
    // A press and release at the button's centre, as the pointer would do. True when the button
    // took the tap.
    bool tapButton(Button& button);

    // The buttons a player sees: enabled, drawing something (they or their children), and at
    // the centre of what they draw not covered by anything drawn later. `drawn` is the screen
    // rectangle around what they draw ((0, 0) lower-left). Texts draw only with a font. For
    // tests and tools: it draws the whole UI aside to find out.
    struct VisibleButton {
        Button* button;
        Rect drawn;
    };
    std::vector<VisibleButton> visibleButtons();

    // Every graphic on screen with what it draws, in drawing order: `box` is the screen
    // rectangle around its own rectangle (after scale and rotation), `drawn` the one around its
    // quads (a text's glyphs, accents and outline included), in screen pixels, (0, 0) lower-
    // left; `scale` is screen pixels per canvas unit. For tests and tools: it draws the UI aside.
    struct DrawnGraphic {
        Graphic* graphic;
        Rect box;
        Rect drawn;
        float scale;
    };
    std::vector<DrawnGraphic> drawnGraphics();

    void setDefaultFont(const Font* font) { defaultFont_ = font; }
    const Font* defaultFont() const { return defaultFont_; }

  private:
    friend class Canvas;
    struct Node {
        GameObject* object;
        Graphic* graphic;
        Button* button;
        PointerArea* area;
        ParticleSystem* particles;  // one simulated under the canvas
        Rect rect;                  // canvas units, before the transform
        Vec2 pivot;                 // within rect, 0..1
        Affine2 toCanvas;           // scale and rotation about pivots, composed down the tree
        Affine2 fromCanvas;
        int32_t parent;     // node index, -1 for a canvas root
        float alpha;        // product of the canvas groups above
        bool interactable;  // no canvas group above forbids it
        bool raycasts;      // no canvas group above blocks it
        bool flat;          // scaled to nothing: neither drawn nor hit
    };
    struct CanvasSpan {
        Canvas* canvas;
        float scale;
        uint32_t first, count;
    };
    struct Press {
        Button* button = nullptr;
        PointerArea* area = nullptr;
        uint64_t epoch = 0;
        bool active() const { return button || area; }
    };

    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);
    void ensureLayout();
    void layoutTree(GameObject& o, int32_t parent, const Rect* rootRect);
    PointerTarget resolve(Vec2 screen);
    bool reacts(const Node& n) const;
    void press(Press& p, Vec2 screen);
    bool release(Press& p, Vec2 screen);
    void dropIfDestroyed(Press& p);
    void deliver(Component& from, GameObject* target, const std::string& method);
    bool isLive(const GameObject* object) const;
    const Node* nodeOf(const Button& b, const CanvasSpan** span) const;
    Vec2 centreOnScreen(const Node& n, const CanvasSpan& s) const;
    void drawNode(const Node& n, const CanvasSpan& s, std::vector<DrawQuad>& out);
    void drawParticles(const Node& n, const CanvasSpan& s, std::vector<DrawQuad>& out);

    Engine* engine_;
    const Font* defaultFont_ = nullptr;
    std::vector<Canvas*> canvases_;
    std::vector<CanvasSpan> spans_;  // active outermost canvases, in drawing order
    std::vector<Node> nodes_;
    uint32_t nextSerial_ = 1;
    bool dirty_ = true;
    Press press_;
    uint32_t sequence_ = 0;
};

}  // namespace platform
