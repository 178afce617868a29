#pragma once
// A run that starts at the level a score leads to, so a designer can look at that level.

#include <cstdint>

#include "scene/GameScene.h"

namespace ringshot {

// After the scene's first frame: the run's score becomes `score`, the first level's target
// becomes the station (its guards gone, as after a score into it), and the next target is set
// up from the step that score selects. The ball, held until the opening drops it, hangs over
// the new station (below any barrier there), in the colour of its gate, and the camera waits
// where it rests on that station. The run counts one throw, so a miss there is a loss, as it would
// be after scoring. Does nothing for a score below 1.
void startAtScore(const GameScene& scene, int32_t score);

// The start score as every front end asks for it, before the scene's first frame: applied
// once, as that frame ends (the first frame makes the first level). Nothing for a score below 1.
void requestStartScore(platform::Engine& engine, const GameScene& scene, int32_t score);

}  // namespace ringshot
