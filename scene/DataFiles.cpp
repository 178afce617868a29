// The designer data files: where they live, loading them and merging a file of sections.
#include <cstdlib>

#include "platform/data.h"
#include "scene/GameScene.h"

#ifndef RINGSHOT_ASSETS_DIR
// Finds the game's two JSON files and loads them, then lays an optional file of overrides on top.
// The directory comes from the environment or the build, the default paths from the directory, and
// loadGameData hands any overrides to mergeGameData, which changes the loaded values in place.
#define RINGSHOT_ASSETS_DIR "assets"
#endif

namespace ringshot {

using nlohmann::json;
using platform::DataIssues;

std::string assetsDirectory() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("RINGSHOT_ASSETS"); env && *env) return env;
    return RINGSHOT_ASSETS_DIR;
}

GameDataFiles defaultDataFiles() {
    std::string dir = assetsDirectory();
    return {dir + "/ringshot.json", dir + "/animations.json", ""};
}

bool loadGameData(const GameDataFiles& files, json& data, json& animations, DataIssues& issues) {
    auto shipped = platform::loadJsonFile(files.shipped, issues);
    auto anims = platform::loadJsonFile(files.animations, issues);
    // Checked only after both loads, so one run can report problems in both files.
    if (!shipped || !anims) return false;
    data = std::move(*shipped);
    animations = std::move(*anims);
    if (!data.is_object()) {
        issues.error(files.shipped, "expected an object of sections");
        return false;
    }
    if (files.overrides.empty()) return true;
    auto extra = platform::loadJsonFile(files.overrides, issues);
    return extra && mergeGameData(std::move(*extra), files.overrides, data, animations, issues);
}

bool mergeGameData(json&& extra, const std::string& where, json& data, json& animations,
                   DataIssues& issues) {
    if (!extra.is_object()) {
        issues.error(where, "expected an object of sections");
        return false;
    }
    // Keys of a section replace the shipped keys; the others stay.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // A section the data lacks is created here as null, so it fails the object test below and
        // is taken whole. Merging goes one level deep: overriding Ball.radius keeps Ball.trail,
        // but overriding Ball.trail replaces all of it.
        json& into = it.key() == "Animations" ? animations : data[it.key()];
        if (it.value().is_object() && into.is_object())
            for (auto kv = it.value().begin(); kv != it.value().end(); ++kv)
                into[kv.key()] = std::move(kv.value());
        else
            into = std::move(it.value());
    }
    return true;
}

}  // namespace ringshot
