#pragma once
// The arc a guard's edge follows, in the guard's own frame and centred on +x: the guards of a
// ring share its circle, each leaving a gap to its neighbours. The scene builds the guards'
// colliders from it, and the bot its scratch copies.

#include <cstdint>
#include <vector>

#include "platform/math.h"

// `segments` + 1 points on the circle of `radius`, spanning one guard's share of a ring of
// `guards` guards less `gapDegrees`.
std::vector<platform::Vec2> guardArc(int guards, float radius, float gapDegrees, int32_t segments);
