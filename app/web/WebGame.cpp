// The game in a web page (Emscripten). The shipped data and the baked font are in the page's
// file system (/assets, /content); the browser's services stand in for the desktop's. main()
// builds everything, starts the browser's frame loop and returns; the game lives as long as the
// page.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/headless/GameState.h"
#include "app/scene/GameScene.h"
#include "platform/ads.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/openal/openal_audio.h"
#include "platform/ui.h"
#include "platform/web/web_app.h"
#include "platform/web/web_browser.h"
#include "platform/web/web_settings.h"

namespace {

struct WebGame {
    platform::Log log;  // the settings store's, made before the engine
    platform::LocalStorage storage;
    std::unique_ptr<platform::WebSettingsStore> settings;
    platform::WebAppHost host;
    platform::WebVibrator vibrator;
    platform::SimulatedAdNetwork ads;
    std::unique_ptr<platform::OpenALAudioDevice> sound;
    std::unique_ptr<platform::Engine> engine;
    ringshot::GameScene scene;
    std::unique_ptr<platform::WebApp> app;
    std::string state;  // the last answer of ringshot_state
};

WebGame* game = nullptr;  // never freed: the page ends the program

int fail(const std::string& message) {
    ringshot_web_notify("error", message.c_str());
    return 1;
}

}  // namespace

extern "C" {

// The test hook's state(): the JSON of the headless `state` command.
EMSCRIPTEN_KEEPALIVE const char* ringshot_state() {
    if (!game || !game->engine) return "null";
    game->state = ringshot::gameState(game->scene, *game->engine).dump();
    return game->state.c_str();
}

// Where a tap reaches the active button with that handler: its centre in CSS pixels from the
// canvas's upper-left corner, into out[0..1]. 0 when no such button can be reached. Found
// through the UI's own hit testing, so a covered button is not reported.
EMSCRIPTEN_KEEPALIVE int ringshot_button(const char* handler, float* out) {
    if (!game || !game->app || !handler) return 0;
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

}  // extern "C"

int main() {
    // Where the page's file system holds the shipped data.
    setenv("RINGSHOT_ASSETS", "/assets", 1);
    ringshot::GameDataFiles files = ringshot::defaultDataFiles();
    nlohmann::json data, animations;
    platform::DataIssues issues;
    if (!ringshot::loadGameData(files, data, animations, issues))
        return fail(issues.errors.empty() ? "the game's data cannot be read" : issues.errors[0]);

    game = new WebGame();
    game->settings = std::make_unique<platform::WebSettingsStore>(game->storage, game->log);
    // Sound if the browser has Web Audio; it starts at the player's first touch.
    std::string warning;
    game->sound = platform::OpenALAudioDevice::open(warning);
    if (!game->sound) game->log.warning(warning);

    platform::EngineServices services;
    services.settings = game->settings.get();
    services.app = &game->host;
    services.audio = game->sound.get();
    services.ads = &game->ads;
    services.vibrator = &game->vibrator;
    game->engine = std::make_unique<platform::Engine>(services);
    platform::Engine& engine = *game->engine;

    ringshot::SceneContent content;
    content.pixels = true;
    content.fontPng = "/content/font-main.png";
    content.fontJson = "/content/font-main.json";
    game->scene = ringshot::buildGameScene(engine, data, animations, issues, content);
    for (const auto& w : issues.warnings) engine.log().warning(w);
    if (!issues.ok()) {
        for (const auto& e : issues.errors) engine.log().error(e);
        return fail(issues.errors[0]);
    }
    if (game->sound)
        if (const auto* clips = engine.assets().all<platform::AudioClip>())
            for (const auto& [name, clip] : *clips)
                game->sound->preload(*static_cast<const platform::AudioClip*>(clip.get()));

    platform::WebOptions options;
    options.ads = &game->ads;
    game->app = std::make_unique<platform::WebApp>(engine, options);
    std::string error;
    if (!game->app->open(error)) return fail(error);
    game->app->start();
    ringshot_web_notify("ready", nullptr);
    return 0;
}
