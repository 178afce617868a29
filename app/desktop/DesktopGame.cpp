/*
 * Runs the game in a desktop window, to play it or to watch a recorded run, and renders
 * screenshots of a scripted session. playDesktop settles how the run starts, loads the data, opens
 * the sound, builds the engine and the scene, and then hands the window a set of callbacks that do
 * the work between frames. When playing, those callbacks record the run and start playbacks asked
 * for by buttons; when watching, they feed recorded input to the engine. The callbacks refer to
 * the function's local objects, so these must live until the window's loop has returned.
 * screenshot reuses the headless script runner and draws the engine it leaves behind.
 */
#include "app/desktop/DesktopGame.h"

#include <algorithm>
#include <iostream>
#include <random>

#include "game/board/DailyBoard.h"
#include "game/daily/DailyRun.h"
#include "game/ui/UIManeger.h"
#include "platform/ads.h"
#include "platform/adscreen/ad_overlay.h"
#include "platform/alloc/allocation_counter.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/screenshot.h"
#include "platform/headless.h"
#include "platform/net/http_client.h"
#include "platform/openal/openal_audio.h"
#include "platform/replay.h"
#include "scene/GameInterlude.h"
#include "scene/GameScene.h"
#include "scene/StartScore.h"
#include "scene/Watch.h"
#include "scene/headless/KeptRuns.h"
#include "scene/headless/ReplayCli.h"
#include "scene/headless/RunRecording.h"

namespace ringshot {

// Returns 2 for a replay or data that cannot be used, or a recording that cannot be written, 1
// when no window opens, and otherwise the window loop's own status.
int playDesktop(const DesktopGameOptions& given, std::ostream& err) {
    DesktopGameOptions options = given;
    // A replay watched: its header says how the run began.
    platform::Replay replay;
    const bool watching = !options.replayRun.empty();
    if (watching) {
        std::string why;
        if (!readReplayFile(options.replayRun, replay, why)) {
            err << "ringshot: --replay-file " << why << "\n";
            return 2;
        }
        options.startScore = static_cast<int>(replay.startScore);
        options.languages = {replay.language};
        // The caller's date is cleared first, so a replay of an ordinary run, with a negative
        // dailyDay, does not become a daily one.
        options.daily.reset();
        if (replay.dailyDay >= 0) options.daily = daily::dateOfDay(replay.dailyDay);
    }
    GameDataFiles files = defaultDataFiles();
    files.overrides = options.dataFile;
    nlohmann::json data, animations;
    platform::DataIssues issues;
    if (!loadGameData(files, data, animations, issues)) {
        for (const auto& e : issues.errors) err << "error: " << e << "\n";
        return 2;
    }
    RunStart start;
    start.dataHash = gameDataHash(data, animations);
    // The recorded input fits only the data it was made on, so a different hash is refused before
    // any sound or window is opened.
    if (watching && start.dataHash != replay.dataHash) {
        err << "ringshot: --replay-file " << options.replayRun
            << ": recorded on other data (it needs another --data)\n";
        return 2;
    }
    // Sound if a device opens; otherwise the game runs silently, with one warning.
    std::string warning;
    std::unique_ptr<platform::OpenALAudioDevice> sound = platform::OpenALAudioDevice::open(warning);
    if (!sound) err << "warning: " << warning << "\n";
    platform::DesktopServices services(sound.get(), options.settingsFile.empty()
                                                        ? platform::FileSettingsStore::defaultPath()
                                                        : options.settingsFile);
    // The game reads the store through this, so its replay knows what it read; a replay
    // watched reads the recorded values and never touches the player's file.
    platform::SettingsSnapshot snapshot(services.settings());
    platform::MemorySettingsStore recorded;
    for (const platform::ReplaySetting& s : replay.settings) recorded.setInt(s.key, s.value);
    platform::HeadlessAppHost replayHost;
    platform::EngineServices engineServices = services.engineServices();
    // The casts give both sides of the choice one pointer type, which the conditional needs.
    engineServices.settings = watching ? static_cast<platform::SettingsStore*>(&recorded)
                                       : static_cast<platform::SettingsStore*>(&snapshot);
    if (watching) engineServices.app = &replayHost;
    platform::Engine engine(engineServices);
    // random_device gives 32 bits a call, so two calls fill the 64-bit seed, the first in the
    // upper half: 1 and 2 give 0x100000002. The same value is kept in start, so the recording can
    // name the seed the engine was given.
    start.seed =
        watching ? replay.seed : (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
    engine.random().seed(start.seed);
    start.daily = options.daily;
    // A replay takes the day it was recorded on, not the real one, so a day-dependent run comes
    // out the same.
    start.today = watching ? daily::dateOfDay(replay.today) : daily::todayUtc();
    start.startScore = options.startScore;
    RunRecording run;
    // Done before the scene is built, so the recorder is in place for whatever building it does
    // with the engine, the ads or the settings.
    if (!watching) {
        run.attach(engine, &services.ads(), &snapshot);
        run.setStart(start);
    }
    SceneContent content;
    content.pixels = true;
    content.languages = options.languages;
    GameScene scene = buildGameScene(engine, data, animations, issues, content);
    // The scene may have no daily part, as with scene.ui and scene.board below, so each is tested
    // before use. The day is pinned only for a replay; a live game keeps following the calendar.
    if (scene.daily) {
        scene.daily->fixedDate = options.daily;
        if (watching) scene.daily->fixedToday = start.today;
    }
    for (const auto& w : issues.warnings) err << "warning: " << w << "\n";
    if (!issues.ok()) {
        for (const auto& e : issues.errors) err << "error: " << e << "\n";
        return 2;
    }
    requestStartScore(engine, scene, options.startScore);
    // Upload every clip now, so the first play of each costs nothing.
    if (sound)
        if (const auto* clips = engine.assets().all<platform::AudioClip>())
            for (const auto& [name, clip] : *clips)
                sound->preload(*static_cast<const platform::AudioClip*>(clip.get()));
    platform::DesktopOptions o;
    o.ads = &services.ads();
    o.host = &services.app();
    if (options.stats) {
        o.stats = true;
        o.allocationCounter = platform::heapAllocationCount;
    }
    platform::ReplayPlayer player(replay);
    RunKeeper keeper;
    if (watching) {
        player.setUp(engine, services.ads(), replayHost);
        // Half the recorded pixels a side: the replay's shape, drawn scaled.
        o.width = std::max(90, static_cast<int>(replay.screenWidth / 2));
        // The lower bounds keep a small recording visible: 1080 x 1920 gives 540 x 960, while 100
        // x 200 would give 50 x 100 and gets 90 x 160.
        o.height = std::max(160, static_cast<int>(replay.screenHeight / 2));
        // Plays the next recorded frame into the engine, and gives 0 once the replay has run out.
        o.replayFrame = [&]() -> uint32_t {
            return player.finished() ? 0 : player.next(engine, services.ads(), replayHost);
        };
    }
    // Watch and Best run: a playback in place of the game, asked for by the scene's buttons
    // and started between frames. The session's best run stands in until the store keeps one.
    Watch watch;
    platform::ThreadedHttpClient http;
    WatchSources sources;
    GameInterlude interlude(watch, engine);
    // A button's request waits here: the callback only stores it, and afterFrame acts on it once
    // the frame is over.
    std::optional<UIManeger::WatchAsk> asked;
    std::optional<platform::Replay> bestRun;
    bool lossSeen = false;
    // These are pointers to this function's own objects, not copies, so data, animations and
    // engine must outlive any playback.
    sources.data = &data;
    sources.animations = &animations;
    sources.content = content;
    sources.audio = &engine.audioDevice();
    sources.dataHash = start.dataHash;
    sources.live = &engine;
    // None of this is hooked up for a replay: no requests to watch, no board and no recording.
    if (!watching) {
        if (scene.ui) scene.ui->_watchRequest = [&](UIManeger::WatchAsk a) { asked = a; };
        if (scene.board) {
            scene.board->http = &http;
            // A run the board's list asked for, played as a kept run is.
            interlude.setBoard(scene.board, &http, [&](std::string text) {
                platform::Replay r;
                std::string why;
                if (!platform::decodeReplayText(text, r, why) ||
                    !watch.start(std::move(r), Watch::Kind::BestRun, sources, why))
                    engine.log().warning("board: the run cannot be watched: " + why);
            });
            // Character code 8 is backspace and 13 is return, which presses the name field's OK
            // button; other codes are typed as text. The board pointer is captured by value, as it
            // exists only in this capture.
            o.textInput = [board = scene.board](uint32_t c) {
                if (c == 8)
                    board->erase();
                else if (c == 13)
                    board->tap("BoardNameOkClick");
                else
                    board->type(c);
            };
        }
        o.interlude = &interlude;
        // The order matters: the recorder takes in the frame before the keeper is given it, and a
        // request to watch is handled last, so it sees a recording that includes this frame.
        o.afterFrame = [&] {
            http.pump();
            interlude.afterLiveFrame();
            run.afterFrame(scene, engine);
            keeper.afterFrame(scene, engine, run);
            const bool lost = scene.ui && scene.ui->_isLossMenuShowed;
            // Compared with lossSeen so that the run is finished once, on the frame the loss menu
            // appears, and not on each frame it stays up. A tie keeps the earlier best run.
            if (lost && !lossSeen) {
                platform::Replay ended = run.finish(scene, engine);
                if (!bestRun || ended.score > bestRun->score) bestRun = std::move(ended);
            }
            lossSeen = lost;
            if (!asked) return;
            const UIManeger::WatchAsk a = *asked;
            // Cleared before the playback is tried, so a request that fails is not tried again on
            // the next frame.
            asked.reset();
            platform::Replay r;
            if (a == UIManeger::WatchAsk::ThisRun)
                r = run.finish(scene, engine);
            else if (!storedBestRun(engine.settings(), r)) {
                // With no stored run and no finished one in this session there is nothing to show,
                // and the press has no effect.
                if (!bestRun) return;
                // Copied, because r is moved into the playback below and the session's best must
                // remain for another request.
                r = *bestRun;
            }
            std::string why;
            if (!watch.start(
                    std::move(r),
                    a == UIManeger::WatchAsk::ThisRun ? Watch::Kind::ThisRun : Watch::Kind::BestRun,
                    sources, why))
                engine.log().warning("watch: " + why);
        };
    }
    platform::DesktopApp app(engine, o);
    std::string error;
    if (!app.open(error)) {
        err << "ringshot: cannot open a window: " << error << "\n";
        return 1;
    }
    const int status = app.run();
    if (!options.recordFile.empty()) {
        std::string why;
        if (!writeReplayFile(options.recordFile, run.finish(scene, engine), why)) {
            err << "ringshot: --record " << why << "\n";
            // A failing status from the game itself is kept; 2 is used only when the game ended
            // well.
            return status ? status : 2;
        }
    }
    return status;
}

int screenshot(const HeadlessOptions& options, const std::string& png, double afterSeconds,
               const std::string& scriptFile, std::ostream& out, std::ostream& err) {
    // The caller's options are const, so a copy turns the pixels on, which the rendering needs.
    HeadlessOptions withPixels = options;
    withPixels.pixels = true;
    // The callback runs after the script, and what it returns becomes the result of runScript.
    return runScript(withPixels, scriptFile, afterSeconds, out, err, [&](platform::Engine& engine) {
        std::string error;
        platform::Vec2 size = engine.screenSize();
        // A test ad on screen is drawn as the window draws it, its fade-in over.
        platform::AdOverlay overlay(engine,
                                    dynamic_cast<platform::SimulatedAdNetwork*>(&engine.ads()));
        // The overlay gets its size and its one second of time by hand here, since no window loop
        // runs to do it.
        overlay.setScreenSize(size);
        overlay.advance(1.0f);
        if (!platform::renderScreenshot(engine, static_cast<int>(size.x), static_cast<int>(size.y),
                                        png, error, &overlay)) {
            err << "ringshot: " << error << "\n";
            return 2;
        }
        return 0;
    });
}

}  // namespace ringshot
