#include "app/desktop/DesktopGame.h"

#include <iostream>

#include "game/daily/DailyRun.h"
#include "platform/ads.h"
#include "platform/adscreen/ad_overlay.h"
#include "platform/alloc/allocation_counter.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/screenshot.h"
#include "platform/openal/openal_audio.h"
#include "scene/GameScene.h"
#include "scene/StartScore.h"

namespace ringshot {

int playDesktop(const DesktopGameOptions& options, std::ostream& err) {
    GameDataFiles files = defaultDataFiles();
    files.overrides = options.dataFile;
    nlohmann::json data, animations;
    platform::DataIssues issues;
    if (!loadGameData(files, data, animations, issues)) {
        for (const auto& e : issues.errors) err << "error: " << e << "\n";
        return 2;
    }
    // Sound if a device opens; otherwise the game runs silently, with one warning.
    std::string warning;
    std::unique_ptr<platform::OpenALAudioDevice> sound = platform::OpenALAudioDevice::open(warning);
    if (!sound) err << "warning: " << warning << "\n";
    platform::DesktopServices services(sound.get(), options.settingsFile.empty()
                                                        ? platform::FileSettingsStore::defaultPath()
                                                        : options.settingsFile);
    platform::Engine engine(services.engineServices());
    SceneContent content;
    content.pixels = true;
    content.languages = options.languages;
    GameScene scene = buildGameScene(engine, data, animations, issues, content);
    if (scene.daily) scene.daily->fixedDate = options.daily;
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
    platform::DesktopApp app(engine, o);
    std::string error;
    if (!app.open(error)) {
        err << "ringshot: cannot open a window: " << error << "\n";
        return 1;
    }
    return app.run();
}

int screenshot(const HeadlessOptions& options, const std::string& png, double afterSeconds,
               const std::string& scriptFile, std::ostream& out, std::ostream& err) {
    HeadlessOptions withPixels = options;
    withPixels.pixels = true;
    return runScript(withPixels, scriptFile, afterSeconds, out, err, [&](platform::Engine& engine) {
        std::string error;
        platform::Vec2 size = engine.screenSize();
        // A test ad on screen is drawn as the window draws it, its fade-in over.
        platform::AdOverlay overlay(engine,
                                    dynamic_cast<platform::SimulatedAdNetwork*>(&engine.ads()));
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
