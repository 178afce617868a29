#include "app/desktop/DesktopGame.h"

#include <iostream>

#include "app/scene/GameScene.h"
#include "platform/desktop/allocation_counter.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/screenshot.h"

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
    platform::DesktopServices services(nullptr, options.settingsFile.empty()
                                                    ? platform::FileSettingsStore::defaultPath()
                                                    : options.settingsFile);
    platform::Engine engine(services.engineServices());
    SceneContent content;
    content.pixels = true;
    buildGameScene(engine, data, animations, issues, content);
    for (const auto& w : issues.warnings) err << "warning: " << w << "\n";
    if (!issues.ok()) {
        for (const auto& e : issues.errors) err << "error: " << e << "\n";
        return 2;
    }
    platform::DesktopOptions o;
    o.ads = &services.ads();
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
    return app.run([](platform::Engine&) {});
}

int screenshot(const HeadlessOptions& options, const std::string& png, double afterSeconds,
               const std::string& scriptFile, std::ostream& out, std::ostream& err) {
    HeadlessOptions withPixels = options;
    withPixels.pixels = true;
    return runScript(withPixels, scriptFile, afterSeconds, out, err, [&](platform::Engine& engine) {
        std::string error;
        platform::Vec2 size = engine.screenSize();
        if (!platform::renderScreenshot(engine, static_cast<int>(size.x), static_cast<int>(size.y),
                                        png, error)) {
            err << "ringshot: " << error << "\n";
            return 2;
        }
        return 0;
    });
}

}  // namespace ringshot
