#pragma once
// What the page's game holds, shared by its entry point (WebGame.cpp) and the hooks the page's
// tests and benchmark call (TestHooks.cpp).

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/daily/DailyDate.h"
#include "game/ui/UIManeger.h"
#include "platform/ads.h"
#include "platform/content/raster.h"
#include "platform/content/sprite_recipe.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/interlude.h"
#include "platform/openal/openal_audio.h"
#include "platform/replay.h"
#include "platform/web/late_audio.h"
#include "platform/web/web_app.h"
#include "platform/web/web_browser.h"
#include "platform/web/web_http.h"
#include "platform/web/web_settings.h"
#include "scene/GameInterlude.h"
#include "scene/GameScene.h"
#include "scene/Watch.h"
#include "scene/headless/KeptRuns.h"
#include "scene/headless/RunRecording.h"

struct WebGame {
    platform::Log log;  // the settings store's, made before the engine
    platform::LocalStorage storage;
    std::unique_ptr<platform::WebSettingsStore> settings;
    // The game reads the store through this, so its replay knows what it read.
    std::unique_ptr<platform::SettingsSnapshot> settingsRead;
    platform::WebAppHost host;
    platform::WebVibrator vibrator;
    platform::SimulatedAdNetwork ads;
    std::unique_ptr<platform::OpenALAudioDevice> sound;
    std::unique_ptr<platform::LateClips> lateSound;
    nlohmann::json data, animations, clipRecipes;
    std::vector<platform::sprite_recipe::Recipe> spriteRecipes;
    std::optional<platform::SpriteAtlas> firstSprites, lateSprites;
    platform::DataIssues issues;
    size_t nextClip = 0;
    double clipsStarted = 0, lateStarted = 0;
    std::unique_ptr<platform::Engine> engine;
    ringshot::GameScene scene;
    std::unique_ptr<platform::WebApp> app;
    std::string state;                     // the last answer of ringshot_state
    std::optional<daily::Date> dailyDate;  // ?daily=DATE
    bool badDailyLink = false;             // ?daily= was there but no date

    // The run as it is played, kept as it ends and watched again.
    ringshot::RunStart start;
    ringshot::RunRecording run;
    ringshot::RunKeeper keeper;  // the last, best and day's best runs, kept as they end
    nlohmann::json spriteData;   // the Sprites section, for a playback's own atlas
    ringshot::Watch watch;
    std::optional<platform::SpriteAtlas> watchSprites;
    std::unique_ptr<ringshot::GameInterlude> interlude;
    platform::WebHttpClient http;  // the board's
    bool nameAsked = false;        // the page's name entry is up
    std::optional<UIManeger::WatchAsk> watchAsked;
    std::optional<platform::Replay> bestRun;  // the session's, until the store keeps one
    bool lossSeen = false;
    // A shared run's link (?daily=DATE&run=TEXT): the date's text and the run's, and the run
    // once checked, waiting for the first frame to be played.
    std::string sharedDate, sharedText;
    std::optional<platform::Replay> sharedRun;
};

ringshot::WatchSources watchSources(WebGame& g);

extern WebGame* game;  // made by main(); never freed: the page ends the program
