/*
 * Runs an engine in a desktop window: it opens the window, routes mouse and keys, and loops over
 * frames until something ends the run. Each pass polls events, follows the framebuffer's size,
 * advances the ad overlay and the engine by whole ticks, then draws both into one list and swaps.
 * Clicks and Escape pass through the ad overlay, while an interlude that has an engine takes both
 * the input and the frames. The callbacks run inside event polling and find their app through the
 * window's user pointer, which open sets before it installs them.
 */
#include "platform/desktop/desktop_app.h"

#include "platform/replay.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/desktop/glfw_window.h"
#include "platform/gl/frame.h"
#include "platform/replay.h"

namespace platform {

// ---------------- services ----------------

DesktopServices::DesktopServices(AudioDevice* audio, std::string settingsPath)
    : settings_(std::make_unique<FileSettingsStore>(std::move(settingsPath), log_)),
      audio_(audio) {}

// The result points at this object's own members, so the DesktopServices must outlive the engine
// built with it.
EngineServices DesktopServices::engineServices(std::string applicationIdentifier) {
    EngineServices s;
    s.settings = settings_.get();
    s.app = &app_;
    s.audio = audio_;
    s.ads = &ads_;
    s.applicationIdentifier = std::move(applicationIdentifier);
    return s;
}

// ---------------- window ----------------

namespace {

constexpr int kAspectWidth = 9, kAspectHeight = 16;

// Portrait 9:16 inside the work area.
void fitWindow(float heightFraction, int& width, int& height) {
    // 720 x 1280 stands in when there is no monitor or its work area comes back empty.
    int x = 0, y = 0, w = 720, h = 1280;
    if (GLFWmonitor* m = glfwGetPrimaryMonitor()) glfwGetMonitorWorkarea(m, &x, &y, &w, &h);
    if (w <= 0 || h <= 0) w = 720, h = 1280;
    const float fraction = std::clamp(heightFraction, 0.1f, 1.0f);
    float fh = static_cast<float>(h) * fraction;
    float fw = fh * kAspectWidth / kAspectHeight;
    // Height leads unless the width would overflow its share. At 0.9, a 1920 x 1040 area gives 936
    // high and 526 wide; a 500 x 1000 area would need 506 of an allowed 450, so the width becomes
    // 450 and the height 800.
    if (fw > static_cast<float>(w) * fraction) {
        fw = static_cast<float>(w) * fraction;
        fh = fw * kAspectHeight / kAspectWidth;
    }
    width = std::max(90, static_cast<int>(fw));
    height = std::max(160, static_cast<int>(fh));
}

// Ctrl-C and SIGTERM end the loop as closing the window does: settings saved, figures printed.
volatile std::sig_atomic_t stopSignal = 0;
// A handler may do very little, so it just sets the flag; run looks at it after each poll.
extern "C" void onStopSignal(int) { stopSignal = 1; }

void centreWindow(GLFWwindow* window, int width, int height) {
    GLFWmonitor* m = glfwGetPrimaryMonitor();
    if (!m) return;
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetMonitorWorkarea(m, &x, &y, &w, &h);
    // The work area's own origin is added because panels or a second monitor can move it away from
    // (0, 0).
    if (w > 0 && h > 0) glfwSetWindowPos(window, x + (w - width) / 2, y + (h - height) / 2);
}

}  // namespace

DesktopApp::DesktopApp(Engine& engine, DesktopOptions options)
    : engine_(&engine),
      options_(std::move(options)),
      stats_(options_.statsInterval),
      adOverlay_(engine, options_.ads, options_.adScreen) {
    // The parameter has been moved from by now, so this and the initialisers above read the member
    // options_, which is declared before the members built from it.
    stats_.setAllocationCounter(options_.allocationCounter);
}

DesktopApp::~DesktopApp() {
    // The clipboard function holds the window pointer, so it goes before the window does. The
    // renderer then frees its GL objects while their context is current and still exists, and GLFW
    // is let go last.
    if (options_.host) options_.host->setClipboard(nullptr);
    if (window_) {
        glfwMakeContextCurrent(window_);
        renderer_.release();
        glfwDestroyWindow(window_);
    }
    if (glfwHeld_) releaseGlfw();
}

DesktopApp* DesktopApp::from(GLFWwindow* window) {
    return static_cast<DesktopApp*>(glfwGetWindowUserPointer(window));
}

bool DesktopApp::open(std::string& error) {
    if (window_) return true;
    if (!acquireGlfw(error)) return false;
    // Noted at once, so that the destructor releases GLFW even when the window cannot be made.
    glfwHeld_ = true;

    int width = options_.width, height = options_.height;
    const bool fitted = width <= 0 || height <= 0;
    if (fitted) fitWindow(options_.heightFraction, width, height);
    window_ = createGlesWindow(width, height, options_.title.c_str(), false, error);
    if (!window_) return false;
    // Only a fitted window is locked to 9:16; a size given in the options may have another shape
    // and stays freely resizable above the minimum.
    if (fitted) glfwSetWindowAspectRatio(window_, kAspectWidth, kAspectHeight);
    glfwSetWindowSizeLimits(window_, 90, 160, GLFW_DONT_CARE, GLFW_DONT_CARE);
    centreWindow(window_, width, height);
    glfwSwapInterval(1);
    framePeriod_ = 1.0 / 60;
    if (options_.pacingHz > 0) {
        framePeriod_ = 1.0 / options_.pacingHz;
    } else if (GLFWmonitor* m = glfwGetPrimaryMonitor()) {
        const GLFWvidmode* mode = glfwGetVideoMode(m);
        // A rate below 30, including 0 for unknown, leaves the period at 1/60 s; 144 Hz makes it
        // about 6.9 ms.
        if (mode && mode->refreshRate >= 30) framePeriod_ = 1.0 / mode->refreshRate;
    }
    if (!renderer_.init(error)) return false;
    renderer_.setLog(&engine_->log());

    glfwSetWindowUserPointer(window_, this);
    if (options_.host)
        options_.host->setClipboard([window = window_](const std::string& text) {
            glfwSetClipboardString(window, text.c_str());
            return true;
        });
    glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
        if (button != GLFW_MOUSE_BUTTON_LEFT) return;
        DesktopApp* app = from(w);
        if (app->options_.replayFrame) return;
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        // An interlude gets the click in its own screen's coordinates, and neither the ad overlay
        // nor the game sees it.
        if (Engine* e = app->interludeEngine()) {
            const Vec2 at = app->toInterlude(app->toFramebuffer(x, y), *e);
            if (action == GLFW_PRESS)
                app->options_.interlude->press(at);
            else if (action == GLFW_RELEASE)
                app->options_.interlude->release(at);
            return;
        }
        if (action == GLFW_PRESS)
            app->pointerPressed(app->toFramebuffer(x, y));
        else if (action == GLFW_RELEASE)
            app->pointerReleased(app->toFramebuffer(x, y));
    });
    glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double x, double y) {
        DesktopApp* app = from(w);
        if (app->options_.replayFrame || app->interludeEngine()) return;
        // Moves go straight to the engine's input, unlike presses and releases, which pass through
        // the ad overlay.
        app->engine_->input().pointerMove(app->toFramebuffer(x, y));
    });
    glfwSetCharCallback(window_, [](GLFWwindow* w, unsigned int codePoint) {
        if (from(w)->options_.textInput) from(w)->options_.textInput(codePoint);
    });
    glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int) {
        const auto& typed = from(w)->options_.textInput;
        // GLFW's character callback does not report Backspace or Enter, so they are sent from
        // here. Backspace also follows key repeat, so holding it goes on deleting; Enter counts
        // once per press.
        if (typed && action != GLFW_RELEASE && key == GLFW_KEY_BACKSPACE) typed(8);
        if (typed && action == GLFW_PRESS && (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER))
            typed(13);
        if (key != GLFW_KEY_ESCAPE || action != GLFW_PRESS || from(w)->options_.replayFrame) return;
        if (from(w)->interludeEngine())
            from(w)->options_.interlude->back();
        else
            from(w)->backPressed();
    });
    // A drag must not stay held when the window loses the mouse.
    glfwSetWindowFocusCallback(window_, [](GLFWwindow* w, int focused) {
        DesktopApp* app = from(w);
        Input& input = app->engine_->input();
        if (app->options_.replayFrame) return;
        // Releases at the last position the engine knew, as the real release may happen outside
        // the window and never arrive.
        if (!focused && input.pointerHeld()) input.pointerRelease(input.pointerPosition());
    });

    // The window was created hidden, so it is already placed and the engine sized to it before it
    // is first seen.
    syncScreenSize();
    glfwShowWindow(window_);
    return true;
}

Vec2 windowToFramebuffer(Vec2 cursor, Vec2 windowSize, Vec2 framebufferSize) {
    // A window without area would mean dividing by zero.
    if (windowSize.x <= 0 || windowSize.y <= 0) return {};
    const float sx = framebufferSize.x / windowSize.x, sy = framebufferSize.y / windowSize.y;
    // GLFW counts y downwards, so it is flipped. In a 500 x 800 window with a 1000 x 1600
    // framebuffer, the cursor at (100, 200) becomes (200, 1200).
    return {cursor.x * sx, framebufferSize.y - cursor.y * sy};
}

Vec2 DesktopApp::toInterlude(Vec2 p, const Engine& e) const {
    // Its screen is drawn stretched over the framebuffer.
    const Vec2 screen = e.screenSize();
    if (framebufferWidth_ <= 0 || framebufferHeight_ <= 0) return p;
    // With a 1080 x 1920 screen in a 540 x 960 framebuffer, (270, 480) becomes (540, 960).
    return {p.x * screen.x / static_cast<float>(framebufferWidth_),
            p.y * screen.y / static_cast<float>(framebufferHeight_)};
}

Vec2 DesktopApp::toFramebuffer(double x, double y) const {
    int w = 0, h = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window_, &w, &h);
    glfwGetFramebufferSize(window_, &fw, &fh);  // current even mid-resize
    return windowToFramebuffer({static_cast<float>(x), static_cast<float>(y)},
                               {static_cast<float>(w), static_cast<float>(h)},
                               {static_cast<float>(fw), static_cast<float>(fh)});
}

void DesktopApp::syncScreenSize() {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window_, &w, &h);
    // The stored size starts at 0 x 0, so the first real size gets through.
    if (w == framebufferWidth_ && h == framebufferHeight_) return;
    framebufferWidth_ = w;
    framebufferHeight_ = h;
    if (options_.replayFrame) {
        adOverlay_.setScreenSize(engine_->screenSize());  // the replay's, drawn scaled
        return;
    }
    adOverlay_.setScreenSize({static_cast<float>(w), static_cast<float>(h)});
    // A minimised window's zero size is stored above, where run looks for it, but the engine keeps
    // its last usable one.
    if (w > 0 && h > 0) engine_->setScreenSize({static_cast<float>(w), static_cast<float>(h)});
}

// ---------------- input ----------------

void DesktopApp::pointerPressed(Vec2 at) { adOverlay_.pointerPress(at); }
void DesktopApp::pointerReleased(Vec2 at) { adOverlay_.pointerRelease(at); }
void DesktopApp::backPressed() { adOverlay_.backKey(); }

namespace {

// Waits until `deadline` (glfwGetTime seconds): a sleep for most of it, then short yields, as
// a sleep alone may overshoot by a millisecond or more.
void waitUntil(double deadline) {
    for (double left = deadline - glfwGetTime(); left > 0; left = deadline - glfwGetTime()) {
        // With 10 ms left it sleeps 8.5 and yields through the rest. The clock is read again each
        // turn, so a sleep that ends early is followed by another wait.
        if (left > 0.002)
            std::this_thread::sleep_for(std::chrono::duration<double>(left - 0.0015));
        else
            std::this_thread::yield();
    }
}

}  // namespace

void DesktopApp::interludeFrame(Engine& e, double now) {
    registerFontAtlases(e, renderer_);
    options_.interlude->frame();
    // Asked again because frame() may have ended the interlude, and then there is no engine left
    // to draw.
    if (Engine* still = interludeEngine()) {
        buildFrameDrawList(*still, list_);
        renderer_.render(list_, framebufferWidth_, framebufferHeight_);
        glfwSwapBuffers(window_);
    }
    // Waits only if the swap returned early: at 60 Hz, when less than 13.3 of the 16.7 ms have
    // passed.
    if (glfwGetTime() - now < framePeriod_ * 0.8) waitUntil(now + framePeriod_);
}

void DesktopApp::reportStats(double now) {
    if (!options_.stats || now < nextStats_) return;
    // Counted from now rather than from the missed time, so a long stall is not followed by a
    // burst of reports.
    nextStats_ = now + options_.statsInterval;
    char line[256];
    stats_.format(line, sizeof line);
    std::fprintf(stderr, "frame stats: %s\n", line);
}

int DesktopApp::run(const std::function<void(Engine&)>& beforeFirstFrame) {
    std::string error;
    if (!open(error)) {
        std::fprintf(stderr, "ringshot: %s\n", error.c_str());
        return 1;
    }
    // Another context may have been made current since open, and the font and renderer set-up
    // below needs this window's.
    glfwMakeContextCurrent(window_);
    if (beforeFirstFrame) beforeFirstFrame(*engine_);
    registerFontAtlases(*engine_, renderer_);
    renderer_.setDistanceRange(adOverlay_.screen().shapes(), AdScreen::kShapeDistanceRange);

    const double started = glfwGetTime();
    double last = started;
    startupSeconds_ = -1;
    nextStats_ = started + options_.statsInterval;
    // Cleared before the handlers go in, so a signal that ended an earlier run does not end this
    // one.
    stopSignal = 0;
    auto* previousInt = std::signal(SIGINT, onStopSignal);
    auto* previousTerm = std::signal(SIGTERM, onStopSignal);
    while (!engine_->quitRequested()) {
        glfwPollEvents();
        if (glfwWindowShouldClose(window_) || stopSignal) {
            engine_->quit();
            break;
        }
        syncScreenSize();
        if (framebufferWidth_ <= 0 || framebufferHeight_ <= 0) {
            // Minimised: nothing to show, and the game waits.
            glfwWaitEventsTimeout(0.1);
            // Restarts the clock, so the time spent minimised does not count as one long frame.
            last = glfwGetTime();
            continue;
        }
        const double now = glfwGetTime();
        const double frameTime = now - last;
        last = now;
        if (options_.quitAfterSeconds > 0 && now - started >= options_.quitAfterSeconds) {
            engine_->quit();
            break;
        }
        if (Engine* e = interludeEngine()) {
            // last has already moved on, so the game's next frame is measured from the latest
            // interlude frame, not from where the interlude began.
            interludeFrame(*e, now);  // the game waits, not stepped
            continue;
        }
        // Whole ticks, snapped to the display's period when near it: the same steps a replay
        // of this run takes.
        const uint32_t ticks = options_.replayFrame
                                   ? options_.replayFrame()
                                   : std::max<uint32_t>(1, measuredFrameTicks(frameTime));
        // Only a replay can give 0, as a live frame takes at least one tick.
        if (ticks == 0) break;  // the replay is over
        // The replay may just have changed the engine's screen size, which syncScreenSize would
        // miss because it acts only when the window's own size changes.
        if (options_.replayFrame) adOverlay_.setScreenSize(engine_->screenSize());

        adOverlay_.advance(ticksToSeconds(ticks));
        engine_->frameTicks(ticks);
        if (options_.afterFrame) options_.afterFrame();
        if (engine_->quitRequested()) break;
        buildFrameDrawList(*engine_, list_);
        // Drawn after the game's quads, so the ad lies over them.
        adOverlay_.draw(list_);
        // Splits the frame's work: up to here is the game and its draw list, after it rendering
        // and the swap.
        const double built = glfwGetTime();
        renderer_.render(list_, framebufferWidth_, framebufferHeight_);
        glfwSwapBuffers(window_);
        const double work = glfwGetTime() - now;
        if (startupSeconds_ < 0) {
            // The first frame runs the scene's creation and uploads every texture before
            // anything is on screen: start-up, not a frame of play. The next is timed from here.
            startupSeconds_ = glfwGetTime() - started;
            last = glfwGetTime();
            continue;
        }
        // The swap came back well before a display refresh: nothing paces the frames but us.
        if (work < framePeriod_ * 0.8) waitUntil(now + framePeriod_);
        // A frame half as long again as it should be, with what of it was the game's own work
        // (the previous frame's: this one's length ends where that one's work began).
        if (options_.stats && frameTime > framePeriod_ * 1.5 && slowReported_ < kSlowReports) {
            std::fprintf(stderr,
                         "slow frame at %.2f s: %.1f ms (before it: the game %.1f ms, drawing "
                         "%.1f ms)\n",
                         now - started, frameTime * 1000, lastGame_ * 1000,
                         (lastWork_ - lastGame_) * 1000);
            if (++slowReported_ == kSlowReports) std::fprintf(stderr, "(no more slow frames)\n");
        }
        // Stored only after the slow-frame check, which needs the previous frame's figures.
        lastWork_ = work;
        lastGame_ = built - now;
        // The length runs from one frame's start to the next, waiting included; the first frame
        // never gets here.
        stats_.addFrame(frameTime, renderer_.lastDrawCalls());
        reportStats(now);
    }
    // Puts back the handlers found at the start, so Ctrl-C acts as before once the loop is over.
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (options_.stats) {
        char line[256];
        FrameStats::format(stats_.total(), line, sizeof line);
        // startupSeconds_ is still -1 if the loop ended before a first frame was drawn, and is
        // then printed as 0.
        std::fprintf(stderr, "frame stats for the whole run: %s, after a first frame of %.1f ms\n",
                     line, std::max(startupSeconds_, 0.0) * 1000);
    }
    // The ways out of the loop all lead here, so settings are saved after a signal or a finished
    // replay too.
    engine_->settings().save();
    return 0;
}

}  // namespace platform
