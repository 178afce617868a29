// The page's hooks for its tests and its benchmark, called from JavaScript.
#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/web/WebGame.h"
#include "game/level/LevelDesigner.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "scene/headless/GameState.h"
#include "testkit/moves.h"

// Only in the page's tests' build (ringshot_web_verify): the headless game it needs is not for
// players to download.
#ifdef RINGSHOT_VERIFY_HOOK
#include "game/ads/AdsManeger.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/daily/DailyRun.h"
#include "game/effects/ColourSymbols.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/play/GameManeger.h"
#include "game/targets/DottedLine.h"
#include "game/ui/UIManeger.h"
#include "scene/headless/ReplayCheck.h"

namespace {

// The game's single instances, set aside while a second game runs beside the page's: each
// manager takes the instance only when it is free, and frees only its own.
class InstancesAside {
  public:
    InstancesAside() { swap(); }
    ~InstancesAside() { swap(); }
    InstancesAside(const InstancesAside&) = delete;
    InstancesAside& operator=(const InstancesAside&) = delete;

  private:
    void swap() {
        std::swap(gm_, GameManeger::Instance);
        std::swap(ld_, LevelDesigner::Instance);
        std::swap(ui_, UIManeger::instance);
        std::swap(ads_, AdsManeger::instance);
        std::swap(audio_, AudioAndVibrationManeger::instance);
        std::swap(daily_, DailyRun::instance);
        std::swap(vfx_, VFXManeger::Instance);
        std::swap(score_, ScoreReceiveVFXManeger::Instance);
        std::swap(symbols_, ColourSymbols::instance);
        std::swap(line_, DottedLine::instance);
    }
    GameManeger* gm_ = nullptr;
    LevelDesigner* ld_ = nullptr;
    UIManeger* ui_ = nullptr;
    AdsManeger* ads_ = nullptr;
    AudioAndVibrationManeger* audio_ = nullptr;
    DailyRun* daily_ = nullptr;
    VFXManeger* vfx_ = nullptr;
    ScoreReceiveVFXManeger* score_ = nullptr;
    ColourSymbols* symbols_ = nullptr;
    DottedLine* line_ = nullptr;
};

std::string verified;

}  // namespace

extern "C" {

// A replay's text (or its bytes' base64url) played back without a screen, beside the page's
// game, which is left as it was: the JSON line the native build prints for it.
EMSCRIPTEN_KEEPALIVE const char* ringshot_verify(const char* text) {
    if (!text) return "null";
    InstancesAside aside;
    verified = ringshot::checkReplayText(text).dump();
    return verified.c_str();
}

}  // extern "C"
#endif

extern "C" {

// The test hook's state(): the JSON of the headless `state` command.
EMSCRIPTEN_KEEPALIVE const char* ringshot_state() {
    if (!game || !game->engine) return "null";
    nlohmann::json j = ringshot::gameState(game->scene, *game->engine);
    // A playback in the game's place: how far it is and what its end card says.
    ringshot::Watch& w = game->watch;
    j["watch"] = nullptr;
    if (w.active()) {
        const UIManeger* ui = w.scene().ui;
        const bool card = ui && ui->_replayEnd && ui->_replayEnd->activeInHierarchy();
        j["watch"] = {
            {"kind", static_cast<int>(w.kind())},
            {"speed", w.speed()},
            {"frame", w.engine().time().frameCount()},
            {"frames", w.replay().frameCount()},
            {"finished", w.finished()},
            {"asking", w.asking()},
            {"score", w.score()},
            {"card", card ? nlohmann::json(ui->_replayEndScoreTxt->text()) : nlohmann::json()}};
    }
    game->state = j.dump();
    return game->state.c_str();
}

// The run so far as a shared link carries it (the text of its replay).
EMSCRIPTEN_KEEPALIVE const char* ringshot_run_text() {
    if (!game || !game->engine) return "";
    game->state = platform::encodeReplayText(game->run.finish(game->scene, *game->engine));
    return game->state.c_str();
}

// The replay of the last run that ended, in its text form ("" before the first).
EMSCRIPTEN_KEEPALIVE const char* ringshot_last_run() {
    return game ? game->keeper.lastRun().c_str() : "";
}

// The run the page's address carried (?run=); "" when none, or when it cannot be played.
EMSCRIPTEN_KEEPALIVE const char* ringshot_shared_run() {
    return game ? game->sharedText.c_str() : "";
}

// Where a tap reaches the active button with that handler: its centre in CSS pixels from the
// canvas's upper-left corner, into out[0..1]. 0 when no such button can be reached. Found
// through the UI's own hit testing, so a covered button is not reported.
EMSCRIPTEN_KEEPALIVE int ringshot_button(const char* handler, float* out) {
    if (!game || !game->app || !handler) return 0;
    if (game->watch.active()) {
        // The playback's own buttons take the page's touches apart from its recorded ones.
        platform::Engine& e = game->watch.engine();
        const platform::CanvasLayout& l = game->app->layout();
        const float kx = static_cast<float>(l.pixelWidth) / e.screenSize().x;
        const float ky = static_cast<float>(l.pixelHeight) / e.screenSize().y;
        for (const auto& b : e.ui().visibleButtons())
            if (b.button->onClick.handler == handler) {
                out[0] = (b.drawn.x + b.drawn.w / 2) * kx / l.pixelRatio;
                out[1] = (static_cast<float>(l.pixelHeight) - (b.drawn.y + b.drawn.h / 2) * ky) /
                         l.pixelRatio;
                return 1;
            }
        return 0;
    }
    platform::UISystem& ui = game->engine->ui();
    platform::Button* button = ui.findReachableButton(handler);
    if (!button) return 0;
    const platform::CanvasLayout& l = game->app->layout();
    constexpr int kColumns = 48, kRows = 96;
    double sx = 0, sy = 0;
    int hits = 0;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            const platform::Vec2 p{(i + 0.5f) * static_cast<float>(l.pixelWidth) / kColumns,
                                   (j + 0.5f) * static_cast<float>(l.pixelHeight) / kRows};
            if (ui.hitTest(p).button == button) {
                sx += p.x;
                sy += p.y;
                ++hits;
            }
        }
    if (hits == 0) return 0;
    out[0] = static_cast<float>(sx / hits) / l.pixelRatio;
    out[1] = (static_cast<float>(l.pixelHeight) - static_cast<float>(sy / hits)) / l.pixelRatio;
    return 1;
}

// Where a tap closes the simulated ad on screen, as ringshot_button: 0 when no ad is up, 2 once
// a rewarded ad has paid (its countdown runs on the game's frames), else 1.
EMSCRIPTEN_KEEPALIVE int ringshot_ad_close(float* out) {
    if (!game || !game->app || !game->app->adScreen().isOpen()) return 0;
    const platform::CanvasLayout& l = game->app->layout();
    const platform::Rect r = game->app->adScreen().closeButton();
    out[0] = (r.x + r.w / 2) / l.pixelRatio;
    out[1] = (static_cast<float>(l.pixelHeight) - (r.y + r.h / 2)) / l.pixelRatio;
    return game->app->adScreen().rewardEarned() ? 2 : 1;
}

// The page's benchmark: `frames` frames of steady play, the same aiming (kind 0) or flying
// (kind 1) as the native benchmark, drawn or not, run at once outside the browser's frame loop.
// Returns the mean milliseconds a frame, or -1 when the game is not running.
EMSCRIPTEN_KEEPALIVE double ringshot_bench(int kind, int frames, int draw) {
    if (!game || !game->app || !game->scene.levelDesigner) return -1;
    platform::Engine& engine = *game->engine;
    platform::WebApp& app = *game->app;
    platform::Input& in = engine.input();
    constexpr float dt = 1.0f / 60;
    const bool drawn = draw != 0;
    // Only the timed frames are drawn, and the GPU's work is waited for at either end:
    // WebGL queues it, and untimed frames' queued work would land on timed ones.
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) app.benchFrame(dt, false);
    };
    auto now = [&] {
        if (drawn) glFinish();
        return emscripten_get_now();
    };
    auto screen = [&](platform::Vec2 world) {
        return engine.mainCamera()->worldToScreenPoint({world.x, world.y, 0});
    };
    auto station = [&] { return game->scene.levelDesigner->station->position(); };
    run(240);  // the opening title, or the last throw, settles
    double total = 0;
    if (kind == 0) {
        const platform::Vec2 s = station();
        in.pointerPress(screen(s));
        run(1);
        testkit::Sway sway;
        auto aim = [&] { in.pointerMove(screen(sway.next(s))); };
        for (int i = 0; i < 120; ++i) {
            aim();
            run(1);
        }
        // Timed as a whole: the browser's clock is too coarse for one frame.
        const double start = now();
        for (int i = 0; i < frames; ++i) {
            aim();
            app.benchFrame(dt, drawn);
        }
        total = now() - start;
        // Let go where the press began: no pull, no throw, so the next run finds the same
        // level (a throw could score, or lose and put a menu up).
        in.pointerMove(screen(s));
        run(1);
        in.pointerRelease(in.pointerPosition());
    } else {
        auto launch = [&] {
            const platform::Vec2 s = station();
            in.pointerPress(screen(s));
            run(1);
            in.pointerMove(screen(s + testkit::kLaunchPull));
            run(1);
            in.pointerRelease(in.pointerPosition());
            run(1);
        };
        launch();
        run(240);
        launch();
        // Timed 60 frames of flight at a time, between throws.
        for (int done = 0; done < frames;) {
            const int n = std::min(60, frames - done);
            const double start = now();
            for (int i = 0; i < n; ++i) app.benchFrame(dt, drawn);
            total += now() - start;
            done += n;
            run(240);
            launch();
        }
    }
    run(240);
    return frames > 0 ? total / frames : 0;
}

}  // extern "C"
