#pragma once
// A snapshot of the game for tools and tests: the JSON of the headless `state` command.

#include <nlohmann/json.hpp>

#include "scene/GameScene.h"

namespace platform {
class SimulatedAdNetwork;
}

namespace ringshot {

// With the simulated network, `ads.onScreen` tells which advertisement is up; with `buttons`,
// `buttons` lists the handlers of the buttons a tap would reach.
nlohmann::json gameState(const GameScene& scene, platform::Engine& engine,
                         const platform::SimulatedAdNetwork* network = nullptr,
                         bool buttons = false);

}  // namespace ringshot
