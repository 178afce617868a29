#pragma once
// The grow-in and shrink-away of the rings and the obstacles, one step a frame.

#include "platform/scene.h"

enum class GrowStep {
    None,      // neither showing nor hiding: the caller's own animation may run
    Stepped,   // the scale moved
    Vanished,  // the hide ended this frame at scale 0
};

// Showing: both scale axes grow by `speed` a second until they reach `full` (set exactly, z
// included). Otherwise hiding: they shrink until 0. A hide asked during the show waits for it.
GrowStep growOrShrink(platform::GameObject& o, bool& showing, bool& hiding, float speed,
                      platform::Vec3 full, float dt);
