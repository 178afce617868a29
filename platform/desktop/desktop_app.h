#pragma once
// The desktop backend: a portrait GLFW window with an OpenGL ES 2.0 context, mouse and keys fed
// to the engine, and the frame loop (one engine frame per displayed frame, vsync paced).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/adscreen/ad_overlay.h"
#include "platform/desktop/app_host.h"
#include "platform/desktop/frame_stats.h"
#include "platform/draw.h"
#include "platform/engine.h"
#include "platform/gl/renderer.h"
#include "platform/interlude.h"
#include "platform/settings.h"

struct GLFWwindow;

namespace platform {

// The services a desktop engine is built with: settings in a file (default path), the browser
// opener, the simulated ad network, the caller's audio device and no vibrator.
class DesktopServices {
  public:
    // audio: the sound output (null: the engine's silent one).
    explicit DesktopServices(AudioDevice* audio = nullptr,
                             std::string settingsPath = FileSettingsStore::defaultPath());
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    EngineServices engineServices(std::string applicationIdentifier = {});

    FileSettingsStore& settings() { return *settings_; }
    DesktopAppHost& app() { return app_; }
    SimulatedAdNetwork& ads() { return ads_; }
    Log& log() { return log_; }  // the settings store's (made before the engine's)

  private:
    Log log_;
    std::unique_ptr<FileSettingsStore> settings_;
    DesktopAppHost app_;
    SimulatedAdNetwork ads_;
    AudioDevice* audio_;
};

struct DesktopOptions {
    std::string title = "Ringshot";
    // Window height as a share of the monitor's work area; the width follows at 9:16.
    float heightFraction = 0.9f;
    // Window size in screen coordinates; zero: fitted to the work area as above.
    int width = 0, height = 0;

    // Prints the frame statistics to standard error every statsInterval seconds, and over the
    // whole run when the loop ends (the game quits, the window closes, Ctrl-C or SIGTERM); and
    // each frame half as long again as the display's (the first 40). The first frame (the
    // scene's creation, the texture uploads) is start-up and counts apart.
    bool stats = false;
    double statsInterval = 5;
    uint64_t (*allocationCounter)() = nullptr;  // see FrameStats

    // Interstitial and rewarded ads shown by the simulated network are drawn over the game
    // until the player closes them (a rewarded one pays when closed after its countdown). Null:
    // ads are left to the caller.
    SimulatedAdNetwork* ads = nullptr;
    AdScreenOptions adScreen;

    // Where swapping does not wait for the display (no vsync: a virtual display, a driver that
    // ignores the swap interval), frames are held to this rate so they come evenly; 0: the
    // monitor's refresh rate, 60 if it tells none.
    double pacingHz = 0;

    // Given the window's clipboard while the window is open, for shared results.
    DesktopAppHost* host = nullptr;

    // Ends the loop after this much real time (0: never), for smoke runs.
    double quitAfterSeconds = 0;

    // Called after each frame of the engine (a replay's recorder marks the levels).
    std::function<void()> afterFrame;
    // A replay watched: called before each frame, it feeds the engine that frame's input and
    // returns its ticks (0: the replay is over, and the loop ends). The window's own input
    // then does not reach the game, and the game's screen keeps the replay's size (drawn
    // scaled into the window).
    std::function<uint32_t()> replayFrame;
    // A playback in the game's place while it has an engine (platform/interlude.h).
    Interlude* interlude = nullptr;
    // Text typed in the window, as code points; Backspace comes as 8 and Enter as 13.
    std::function<void(uint32_t)> textInput;
};

// A cursor position in window coordinates (from the top-left) to framebuffer pixels with
// (0, 0) the lower-left corner, as the engine's input wants them.
Vec2 windowToFramebuffer(Vec2 cursor, Vec2 windowSize, Vec2 framebufferSize);

class DesktopApp {
  public:
    // The engine comes built (scene and all); it must outlive the app.
    explicit DesktopApp(Engine& engine, DesktopOptions options = {});
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Opens the window and its GL context and sets the engine's screen size to the framebuffer.
    bool open(std::string& error);

    // Runs frames until the game quits or the window closes (which asks the engine to quit),
    // then saves the settings. `beforeFirstFrame` runs once, after open. Opens the window if
    // that was not done. Returns 0, or 1 when the window could not be opened.
    int run(const std::function<void(Engine&)>& beforeFirstFrame = {});

    // Window input as the callbacks deliver it, in framebuffer pixels ((0, 0) lower-left). While
    // an ad is on screen it takes the presses and the back key (Escape); the game gets neither.
    void pointerPressed(Vec2 at);
    void pointerReleased(Vec2 at);
    void backPressed();

    Renderer& renderer() { return renderer_; }
    const AdScreen& adScreen() const { return adOverlay_.screen(); }
    const FrameStats& stats() const { return stats_; }
    GLFWwindow* window() const { return window_; }

  private:
    static DesktopApp* from(GLFWwindow* window);
    Vec2 toFramebuffer(double x, double y) const;
    Engine* interludeEngine() const {
        return options_.interlude ? options_.interlude->engine() : nullptr;
    }
    Vec2 toInterlude(Vec2 framebuffer, const Engine& e) const;
    void interludeFrame(Engine& e, double now);
    void syncScreenSize();
    void reportStats(double now);

    Engine* engine_;
    DesktopOptions options_;
    GLFWwindow* window_ = nullptr;
    bool glfwHeld_ = false;
    Renderer renderer_;
    DrawList list_;
    FrameStats stats_;
    int framebufferWidth_ = 0, framebufferHeight_ = 0;
    AdOverlay adOverlay_;
    double nextStats_ = 0;
    double framePeriod_ = 1.0 / 60;
    static constexpr int kSlowReports = 40;
    int slowReported_ = 0;
    double lastWork_ = 0, lastGame_ = 0;
    double startupSeconds_ = -1;  // the first frame's length, once it is drawn
};

}  // namespace platform
