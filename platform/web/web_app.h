#pragma once
// The web backend's frame loop (Emscripten only): a WebGL 1 canvas drawn by the OpenGL ES 2
// renderer, touch and mouse as the engine's pointer, Escape and the browser's back button as
// the back key, the canvas laid out for the window (web_layout.h), and the game paused with its
// sound while the tab is hidden.
//
// The browser owns the loop: start() asks for a frame callback and returns, and every callback
// runs one engine frame. When the game quits, the loop stops, the settings are saved, the sound
// is stopped and the page is told ("quit"): a web page cannot close its tab, so the page shows
// that the game has ended (web/main.js).

#include <string>

#include "platform/ads.h"
#include "platform/adscreen/ad_overlay.h"
#include "platform/draw.h"
#include "platform/engine.h"
#include "platform/gl/renderer.h"
#include "platform/interlude.h"
#include "platform/web/web_layout.h"
#include "platform/web/web_pointer.h"

namespace platform {

struct WebOptions {
    const char* canvas = "#canvas";
    // The element the canvas is laid out in: it fills the browser's window.
    const char* stage = "#stage";
    // Interstitial and rewarded ads of the simulated network are drawn over the game, as on the
    // desktop, until the player closes them. Null: ads are left to the caller.
    SimulatedAdNetwork* ads = nullptr;
    AdScreenOptions adScreen;
    // Called once the first frame is on screen: where work it does not need can start.
    void (*onFirstFrame)() = nullptr;
    // Called with each frame's list before it is drawn: where a texture it uses can still be
    // made.
    void (*beforeDraw)(const DrawList& list) = nullptr;
    // A playback in the game's place while it has an engine (platform/interlude.h).
    Interlude* interlude = nullptr;
    // Called after each frame, the game's or the playback's: where a playback starts or ends.
    void (*afterFrame)() = nullptr;
};

class WebApp : private PointerSink {
  public:
    // The engine comes built (scene and all); it must outlive the app, which lives as long as
    // the page.
    explicit WebApp(Engine& engine, WebOptions options = {});
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    // Makes the WebGL context and the renderer, lays the canvas out, and listens to the page.
    bool open(std::string& error);
    // Starts the browser's frame loop and returns.
    void start();

    // Escape or the browser's back button: the ad's close, else the game's back key.
    void back();

    bool running() const { return running_; }
    Renderer& renderer() { return renderer_; }
    // One frame of `dt` outside the browser's frame loop, drawn or not: what the page's
    // benchmark times.
    void benchFrame(float dt, bool draw);
    const CanvasLayout& layout() const { return pointer_.layout(); }
    const AdScreen& adScreen() const { return adOverlay_.screen(); }

  private:
    // The pointer: to the ad while one is up, else to the game. The game still hears releases,
    // so a press it had before the ad came up ends.
    void pointerPress(Vec2 screen) override;
    void pointerMove(Vec2 screen) override;
    void pointerRelease(Vec2 screen) override;

    Engine* interludeEngine() const {
        return options_.interlude ? options_.interlude->engine() : nullptr;
    }
    Vec2 toInterlude(Vec2 screen, const Engine& e) const;
    static int onFrame(double now, void* self);
    bool frame(double now);
    void relayout();
    void setHidden(bool hidden);
    void finish();
    void installListeners();

    Engine* engine_;
    WebOptions options_;
    PointerRouter pointer_;
    Renderer renderer_;
    DrawList list_;
    int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    double lastFrame_ = -1;
    float lastRatio_ = 0;
    bool layoutDirty_ = true;
    bool hidden_ = false;
    bool contextLost_ = false;
    bool running_ = false;
    bool firstFrameShown_ = false;
    AdOverlay adOverlay_;
};

}  // namespace platform
