#pragma once
// The shipped scene built on a headless runtime of its own, for tests that reach into its
// objects rather than through the command line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/headless.h"
#include "scene/GameScene.h"

namespace scenario {

// Designer sections to lay over the shipped data (GameDataFiles::overrides), written to a file
// of this test process's own; returns its path.
inline std::string writeOverrides(const std::string& name, const std::string& text) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ringshot-scenario-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
}

// The shipped data, with the sections of the file `overrides` over it when one is given, built
// on a headless runtime with `seed`. `loaded` and `issues` tell how loading and building went.
struct Game {
    explicit Game(uint64_t seed, const std::string& overrides = {}) : rt(options(seed)) {
        ringshot::GameDataFiles files = ringshot::defaultDataFiles();
        if (!overrides.empty()) files.overrides = overrides;
        nlohmann::json data, animations;
        loaded = ringshot::loadGameData(files, data, animations, issues);
        if (loaded) scene = ringshot::buildGameScene(rt.engine(), data, animations, issues);
    }

    platform::HeadlessRuntime rt;
    ringshot::GameScene scene;
    platform::DataIssues issues;
    bool loaded = false;

  private:
    static platform::HeadlessRuntime::Options options(uint64_t seed) {
        platform::HeadlessRuntime::Options o;
        o.seed = seed;
        return o;
    }
};

// A fixture of the shipped scene.
class ShippedScene : public ::testing::Test {
  protected:
    explicit ShippedScene(uint64_t seed) : game(seed) {}

    Game game;
    platform::HeadlessRuntime& rt = game.rt;
    ringshot::GameScene& scene = game.scene;

    void SetUp() override {
        ASSERT_TRUE(game.loaded);
        ASSERT_TRUE(game.issues.ok()) << testing::PrintToString(game.issues.errors);
    }
};

}  // namespace scenario
