#pragma once
// A snapshot of the game for tools and tests: the JSON of the headless `state` command.

#include <nlohmann/json.hpp>

#include "app/scene/GameScene.h"

namespace ringshot {

nlohmann::json gameState(const GameScene& scene, platform::Engine& engine);

}  // namespace ringshot
