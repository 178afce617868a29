#pragma once
// The world draw list: what the camera sees of sprites, particles and trails, in drawing order.

#include <cstdint>
#include <vector>

#include "platform/draw.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Camera;
class Engine;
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

// What the world draw list visits: every component of a kind drawn in the world (sprite
// renderers, particle systems, trails), in creation order. The engine keeps one, so drawing does
// not search the scene every frame: new components are picked up as they appear, and the whole
// list is rebuilt after objects are destroyed. A new kind of world drawable is one entry of the
// table in draw_world.cpp: how to know its components and how to draw one.
class WorldDrawables {
  public:
    struct Kind;  // the table's entry: draw_world.cpp
    struct Drawable {
        Component* component;
        const Kind* kind;
    };

    explicit WorldDrawables(Engine& engine);
    WorldDrawables(const WorldDrawables&) = delete;
    WorldDrawables& operator=(const WorldDrawables&) = delete;

    const std::vector<Drawable>& list();

  private:
    Engine* engine_;
    std::vector<Drawable> drawables_;
    ComponentScan scan_;
};

}  // namespace platform
