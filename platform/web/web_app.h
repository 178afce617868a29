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
#include "platform/desktop/renderer.h"
#include "platform/draw.h"
#include "platform/engine.h"
#include "platform/web/web_layout.h"
#include "platform/web/web_pointer.h"

namespace platform {

struct WebOptions {
    const char* canvas = "#canvas";
    // The element the canvas is laid out in: it fills the browser's window.
    const char* stage = "#stage";
    // Ads shown by the simulated network cover the game this long, then close (a rewarded one
    // pays out first). Null: ads are left to the caller.
    SimulatedAdNetwork* ads = nullptr;
    float adSeconds = 2;
};

class WebApp {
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

    bool running() const { return running_; }
    Renderer& renderer() { return renderer_; }
    const CanvasLayout& layout() const { return pointer_.layout(); }

  private:
    static int onFrame(double now, void* self);
    bool frame(double now);
    void relayout();
    void setHidden(bool hidden);
    void finish();
    bool coveredByAd() const;
    void updateAd(float dt);
    void drawAdCover();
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
    float adShownFor_ = 0;
};

}  // namespace platform
