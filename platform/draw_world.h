#pragma once
// The world draw list: what the camera sees of sprites, particles and trails, in drawing order.

#include <cstdint>
#include <vector>

#include "platform/draw.h"
#include "platform/math.h"

namespace platform {

class Scene;
class Camera;
struct Sprite;

// Sort key of a sorting layer and an order in that layer (each kept within 16 bits).
int32_t drawSortKey(int sortingLayer, int sortingOrder);

// The sprite's texture region on the quad corners (lower-left, lower-right, upper-right,
// upper-left); the whole texture without a sprite.
void setQuadUv(DrawQuad& quad, const Sprite* sprite);

// Orders quads by sort key, then submission order. In place, no allocation.
void sortQuads(std::vector<DrawQuad>& quads);

// Fills list.world with every visible sprite renderer on an active object, then particles and
// trails not under a canvas, culled to the camera's view and sorted; sets the view and clear
// colour from the camera. Leaves list.ui alone. Reuses list.world's storage.
void buildWorldDrawList(Scene& scene, const Camera& camera, DrawList& list);

}  // namespace platform
