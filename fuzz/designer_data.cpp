// Fuzzes the designer data path: a file of sections, as --data and --validate take it, is read,
// merged into the shipped data and checked the way --validate does (the whole scene with every
// sprite and clip recipe checked, the step validation and the palette; of the recipes only
// those the file changes are made into pixels and samples, the shipped ones would take most of
// a run). Data that passes then starts the game headless and plays a second of it, so values
// that hang or overflow at start-up show too.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "platform/assets.h"
#include "platform/content/raster.h"
#include "platform/content/synth.h"
#include "platform/data.h"
#include "platform/headless.h"
#include "scene/GameScene.h"
#include "scene/headless/HeadlessCli.h"

namespace {

struct Shipped {
    nlohmann::json data, animations;
};

const Shipped& shipped() {
    static const Shipped s = [] {
        Shipped s;
        platform::DataIssues issues;
        if (!ringshot::loadGameData(ringshot::defaultDataFiles(), s.data, s.animations, issues)) {
            for (const auto& e : issues.errors) fprintf(stderr, "error: %s\n", e.c_str());
            abort();  // the shipped data must load, or nothing here means anything
        }
        return s;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    platform::DataIssues issues;
    auto extra = platform::parseJson(text, "fuzz.json", issues);
    if (!extra) return 0;
    if (extra->is_object()) {
        platform::Assets assets;
        platform::RasterOptions atlas;
        atlas.resolutionScale = ringshot::SceneContent{}.spriteResolution;
        if (auto it = extra->find("Sprites"); it != extra->end())
            platform::rasterizeSprites(*it, assets, issues, "Sprites", atlas);
        if (auto it = extra->find("Clips"); it != extra->end())
            platform::synthesizeClips(*it, assets, issues);
    }
    nlohmann::json data = shipped().data, animations = shipped().animations;
    if (!ringshot::mergeGameData(std::move(*extra), "fuzz.json", data, animations, issues))
        return 0;
    std::ostringstream out, err;
    if (ringshot::validateGameData(data, animations, issues, out, err, /*recipes=*/false) != 0)
        return 0;

    platform::HeadlessRuntime::Options o;
    o.seed = 1;
    platform::HeadlessRuntime runtime(o);
    platform::DataIssues buildIssues;
    ringshot::buildGameScene(runtime.engine(), data, animations, buildIssues);
    if (!buildIssues.ok()) __builtin_trap();  // --validate said yes, so the game must agree
    for (int i = 0; i < 60 && !runtime.engine().quitRequested(); ++i) runtime.frame();
    return 0;
}
