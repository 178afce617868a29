/*
 * Runs the game inside the browser's frame callbacks. open() must succeed first, as it makes the
 * context, the renderer, the layout and the page listeners; start() then hands frame() to the
 * browser. Listeners do little themselves: input goes through pointer_ and comes back as
 * pointerPress(), pointerMove() and pointerRelease(), which choose between the playback and the
 * game with its ad overlay, while a resize or a lost context only sets a flag that the next
 * frame() reads. Each frame steps one engine, fills the shared list_ and renders it at the size
 * relayout() last stored in pointer_.
 */
#include "platform/web/web_app.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

#include "platform/gl/frame.h"
#include "platform/replay.h"
#include "platform/web/web_browser.h"

namespace platform {

namespace {

// The page has one game: the back button's callback finds it here.
WebApp* current = nullptr;

Vec2 target(long x, long y) { return {static_cast<float>(x), static_cast<float>(y)}; }

}  // namespace

// The initializers run in the order the members are declared, so options_ must stay declared
// before adOverlay_, which reads it. pointer_ only stores the address of this object here, so it
// may be given one that is not fully built.
WebApp::WebApp(Engine& engine, WebOptions options)
    : engine_(&engine),
      options_(options),
      pointer_(*this),
      adOverlay_(engine, options_.ads, options_.adScreen) {}

bool WebApp::open(std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = EM_FALSE;  // an opaque canvas composites faster
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;  // edges are smoothed in the shapes and the text shader
    attrs.premultipliedAlpha = EM_TRUE;
    // The buffer's content is not kept once the browser has shown it, so a frame has to draw the
    // whole picture again.
    attrs.preserveDrawingBuffer = EM_FALSE;
    attrs.majorVersion = 1;  // WebGL 1: the OpenGL ES 2.0 calls the renderer makes
    attrs.minorVersion = 0;
    attrs.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx =
        emscripten_webgl_create_context(options_.canvas, &attrs);
    // Emscripten reports failure as zero or a negative code, so only a positive value is a
    // context.
    if (ctx <= 0) {
        error = "this browser cannot draw with WebGL";
        return false;
    }
    // Kept because the restore listener must make this same handle current again.
    context_ = static_cast<int>(ctx);
    emscripten_webgl_make_context_current(ctx);
    if (!renderer_.init(error)) return false;
    renderer_.setLog(&engine_->log());
    registerFontAtlases(*engine_, renderer_);
    renderer_.setDistanceRange(adOverlay_.screen().shapes(), AdScreen::kShapeDistanceRange);
    // Before the listeners, so that the first touch already has a canvas size to be mapped with;
    // an empty layout would send every point to (0, 0).
    relayout();
    installListeners();
    return true;
}

void WebApp::installListeners() {
    // The back callback takes no user pointer, so its lambda can capture nothing and reaches the
    // app through this global. The other listeners get `this` as their user data.
    current = this;
    ringshot_web_install([] {
        if (current) current->back();
    });
    const char* canvas = options_.canvas;

    auto touch = [](int type, const EmscriptenTouchEvent* e, void* user) -> EM_BOOL {
        auto* app = static_cast<WebApp*>(user);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            // A touch event lists the other fingers on the screen as well. Without this test,
            // lifting one finger would end the touches of those still down.
            if (!t.isChanged) continue;
            const auto id = static_cast<int32_t>(t.identifier);
            const Vec2 at = target(t.targetX, t.targetY);
            switch (type) {
                case EMSCRIPTEN_EVENT_TOUCHSTART:
                    app->pointer_.touchStart(id, at);
                    break;
                case EMSCRIPTEN_EVENT_TOUCHMOVE:
                    app->pointer_.touchMove(id, at);
                    break;
                case EMSCRIPTEN_EVENT_TOUCHEND:
                    app->pointer_.touchEnd(id, at);
                    break;
                default:
                    app->pointer_.touchCancel(id);
                    break;
            }
        }
        return EM_TRUE;  // no scrolling, no zooming, no made-up mouse events
    };
    emscripten_set_touchstart_callback(canvas, this, EM_FALSE, touch);
    emscripten_set_touchmove_callback(canvas, this, EM_FALSE, touch);
    emscripten_set_touchend_callback(canvas, this, EM_FALSE, touch);
    emscripten_set_touchcancel_callback(canvas, this, EM_FALSE, touch);

    auto mouse = [](int type, const EmscriptenMouseEvent* e, void* user) -> EM_BOOL {
        auto* app = static_cast<WebApp*>(user);
        const Vec2 at = target(e->targetX, e->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            app->pointer_.mouseMove(at);
            // Moves are left to the browser, while a left press or release on the canvas is
            // consumed below.
            return EM_FALSE;
        }
        // Button 0 is the main one. The test comes after the move case, since a move is passed on
        // whatever its button field holds.
        if (e->button != 0) return EM_FALSE;
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
            app->pointer_.mouseDown(at);
        else
            app->pointer_.mouseUp(at);
        return EM_TRUE;
    };
    emscripten_set_mousedown_callback(canvas, this, EM_FALSE, mouse);
    emscripten_set_mousemove_callback(canvas, this, EM_FALSE, mouse);
    emscripten_set_mouseup_callback(canvas, this, EM_FALSE, mouse);
    // A button let go outside the canvas (its position there means nothing to the game).
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                    [](int, const EmscriptenMouseEvent* e, void* user) -> EM_BOOL {
                                        auto* app = static_cast<WebApp*>(user);
                                        if (e->button == 0) app->pointer_.releaseAll();
                                        return EM_FALSE;
                                    });

    emscripten_set_keydown_callback(
        EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
        [](int, const EmscriptenKeyboardEvent* e, void* user) -> EM_BOOL {
            auto* app = static_cast<WebApp*>(user);
            // A held key sends repeated keydown events; counting them would go back several steps
            // for one press.
            if (std::strcmp(e->key, "Escape") != 0 || e->repeat) return EM_FALSE;
            app->back();
            return EM_TRUE;
        });

    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                   [](int, const EmscriptenUiEvent*, void* user) -> EM_BOOL {
                                       // Only marked here: a window being dragged sends many of
                                       // these events, and the next frame lays the canvas out once
                                       // for them all.
                                       static_cast<WebApp*>(user)->layoutDirty_ = true;
                                       return EM_FALSE;
                                   });
    emscripten_set_visibilitychange_callback(
        this, EM_FALSE, [](int, const EmscriptenVisibilityChangeEvent* e, void* user) -> EM_BOOL {
            static_cast<WebApp*>(user)->setHidden(e->hidden);
            return EM_FALSE;
        });
    // A drag must not stay held when the window loses the pointer.
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                 [](int, const EmscriptenFocusEvent*, void* user) -> EM_BOOL {
                                     static_cast<WebApp*>(user)->pointer_.releaseAll();
                                     return EM_FALSE;
                                 });

    // Phones drop the GL context of a backgrounded tab; everything is made again on return.
    emscripten_set_webglcontextlost_callback(
        canvas, this, EM_FALSE, [](int, const void*, void* user) -> EM_BOOL {
            static_cast<WebApp*>(user)->contextLost_ = true;
            return EM_TRUE;  // tell the browser we will restore it
        });
    emscripten_set_webglcontextrestored_callback(
        canvas, this, EM_FALSE, [](int, const void*, void* user) -> EM_BOOL {
            auto* app = static_cast<WebApp*>(user);
            // The order matters: the handle is made current before any GL call, the names of the
            // dead objects are dropped, old errors are drained, and only then does init() make new
            // objects.
            emscripten_webgl_make_context_current(app->context_);
            ringshot_web_forget_gl();
            app->renderer_.release();
            while (glGetError() != GL_NO_ERROR) {
                // The loss itself is reported once; the new objects start clean.
            }
            std::string error;
            // If init() fails, contextLost_ stays set, so frame() keeps returning early: the game
            // neither steps nor draws, though the loop itself goes on.
            if (app->renderer_.init(error))
                app->contextLost_ = false;
            else
                app->engine_->log().error("WebGL came back unusable: " + error);
            return EM_FALSE;
        });
}

// Fits the canvas to the stage and passes the new size to everyone who needs it. A stage of 1000
// by 800 CSS pixels at ratio 2 gives a column 600 wide (800 * 3/4), so a buffer of 1200 by 1600.
void WebApp::relayout() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(options_.stage, &w, &h);
    const auto ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
    const CanvasLayout l = layoutCanvas({static_cast<float>(w), static_cast<float>(h)}, ratio);
    // The device's own ratio is stored, not the capped one in the layout: frame() compares it with
    // the device's, and on a screen of ratio 4 the capped 3 would differ on every frame.
    lastRatio_ = ratio;
    layoutDirty_ = false;
    // Setting a canvas's size clears it even when the size is the same, so an unchanged layout
    // stops here. The first call always gets past, as the stored layout starts at 0 by 0 and a
    // computed one is at least 1 by 1.
    const CanvasLayout& old = pointer_.layout();
    if (old.pixelWidth == l.pixelWidth && old.pixelHeight == l.pixelHeight &&
        old.cssSize == l.cssSize)
        return;
    emscripten_set_canvas_element_size(options_.canvas, l.pixelWidth, l.pixelHeight);
    emscripten_set_element_css_size(options_.canvas, l.cssSize.x, l.cssSize.y);
    pointer_.setLayout(l);
    adOverlay_.setScreenSize({static_cast<float>(l.pixelWidth), static_cast<float>(l.pixelHeight)});
    engine_->setScreenSize({static_cast<float>(l.pixelWidth), static_cast<float>(l.pixelHeight)});
}

void WebApp::back() {
    if (!running_) return;
    if (interludeEngine())
        options_.interlude->back();
    else
        adOverlay_.backKey();
}

// Scales a canvas point to the playback's own screen size. With a canvas of 1200 by 1600 and a
// playback screen of 600 by 800, (300, 400) becomes (150, 200). An empty layout would divide by
// zero, so the point is then returned as it came.
Vec2 WebApp::toInterlude(Vec2 screen, const Engine& e) const {
    // Its screen is drawn stretched over the canvas.
    const CanvasLayout& l = pointer_.layout();
    if (l.pixelWidth <= 0 || l.pixelHeight <= 0) return screen;
    return {screen.x * e.screenSize().x / static_cast<float>(l.pixelWidth),
            screen.y * e.screenSize().y / static_cast<float>(l.pixelHeight)};
}

void WebApp::pointerPress(Vec2 screen) {
    if (Engine* e = interludeEngine()) return options_.interlude->press(toInterlude(screen, *e));
    adOverlay_.pointerPress(screen);
}

// A playback gets presses and releases but no moves. In the game, moves go straight to the
// engine's input without passing through the ad overlay.
void WebApp::pointerMove(Vec2 screen) {
    if (interludeEngine()) return;
    engine_->input().pointerMove(screen);
}

void WebApp::pointerRelease(Vec2 screen) {
    if (Engine* e = interludeEngine()) return options_.interlude->release(toInterlude(screen, *e));
    adOverlay_.pointerRelease(screen);
}

// Does nothing before start(), after finish() or when the state is already the given one, so
// saving and pausing happen once per change.
void WebApp::setHidden(bool hidden) {
    if (hidden == hidden_ || !running_) return;
    hidden_ = hidden;
    if (hidden) {
        // Nothing runs while hidden: the game's clock stops with the frames.
        pointer_.releaseAll();
        // A phone may discard a hidden tab without another event, so this can be the last chance
        // to save.
        engine_->settings().save();
    }
    ringshot_web_pause_sound(hidden ? 1 : 0);
    lastFrame_ = -1;  // no jump in time on return
}

void WebApp::start() {
    // Set before the loop is asked for, because frame() ends the loop when it finds this false.
    running_ = true;
    emscripten_request_animation_frame_loop(onFrame, this);
}

// The result tells the browser whether to call again: 0 ends the loop for good.
int WebApp::onFrame(double now, void* self) { return static_cast<WebApp*>(self)->frame(now); }

bool WebApp::frame(double now) {
    if (!running_) return false;
    // Milliseconds. With no earlier frame to measure from, one sixtieth of a second (about 16.7
    // ms) is assumed.
    const double elapsed = lastFrame_ < 0 ? 1000.0 / 60 : now - lastFrame_;
    // Updated even on frames that are skipped below, so the seconds spent without a context do not
    // arrive as one huge step afterwards.
    lastFrame_ = now;
    if (hidden_ || contextLost_) return true;
    // The ratio is polled as well, since browser zoom or a move to another monitor can change it.
    if (layoutDirty_ || static_cast<float>(emscripten_get_device_pixel_ratio()) != lastRatio_)
        relayout();
    // Whole ticks, snapped to the display's period when near it: the steps a replay takes.
    const uint32_t ticks = std::max<uint32_t>(1, measuredFrameTicks(elapsed / 1000.0));

    if (Engine* e = interludeEngine()) {
        // The game waits, not stepped.
        registerFontAtlases(*e, renderer_);
        options_.interlude->frame();
        if (options_.afterFrame) options_.afterFrame();
        // Asked again because frame() or afterFrame may have ended the playback. In that case
        // control falls through to the game's own frame, so this callback still draws something,
        // and afterFrame runs a second time.
        if (Engine* still = interludeEngine()) {
            buildFrameDrawList(*still, list_);
            const CanvasLayout& l = pointer_.layout();
            renderer_.render(list_, l.pixelWidth, l.pixelHeight);
            return true;
        }
    }
    adOverlay_.advance(ticksToSeconds(ticks));
    engine_->frameTicks(ticks);
    // Checked before afterFrame and drawing: a game that has quit gets neither, and returning
    // false stops the callbacks.
    if (engine_->quitRequested()) {
        finish();
        return false;
    }
    if (options_.afterFrame) options_.afterFrame();
    if (Engine* e = interludeEngine()) {
        registerFontAtlases(*e, renderer_);
        buildFrameDrawList(*e, list_);  // begun this frame: shown at once
    } else {
        buildFrameDrawList(*engine_, list_);
        // After the game, so the ad lies on top; beforeDraw then sees the complete list, the ad's
        // textures included.
        adOverlay_.draw(list_);
        if (options_.beforeDraw) options_.beforeDraw(list_);
    }
    const CanvasLayout& l = pointer_.layout();
    renderer_.render(list_, l.pixelWidth, l.pixelHeight);
    // Only reached when this path has rendered. Frames that return from the playback branch above
    // do not count as the first.
    if (!firstFrameShown_) {
        firstFrameShown_ = true;
        ringshot_web_notify("frame", nullptr);
        if (options_.onFirstFrame) options_.onFirstFrame();
    }
    return true;
}

// Takes `dt` as given, with no rounding to ticks, and ignores the playback, the pause flags and
// afterFrame, so the time measured is that of the game and its ad overlay alone.
void WebApp::benchFrame(float dt, bool draw) {
    adOverlay_.advance(dt);
    engine_->frame(dt);
    if (!draw) return;
    buildFrameDrawList(*engine_, list_);
    adOverlay_.draw(list_);
    if (options_.beforeDraw) options_.beforeDraw(list_);
    const CanvasLayout& l = pointer_.layout();
    renderer_.render(list_, l.pixelWidth, l.pixelHeight);
}

void WebApp::finish() {
    // Cleared first: from here on back() and setHidden() do nothing.
    running_ = false;
    pointer_.releaseAll();
    engine_->settings().save();
    ringshot_web_quit();
}

}  // namespace platform
