#pragma once
// The orthographic camera. It looks along +z at the plane z = 0; y grows upward.

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Camera : public Component {
  public:
    float orthographicSize = 5;  // half the visible height, world units
    Color background{0.1f, 0.1f, 0.12f, 1};
    bool isMain = true;

    void awake() override;
    void onDestroy() override;

    // Width / height of the screen the camera draws to.
    float aspect() const;
    Vec2 halfExtents() const { return {orthographicSize * aspect(), orthographicSize}; }
    // Screen pixels ((0, 0) lower-left) to world units; z of the result is 0.
    Vec3 screenToWorldPoint(Vec2 screen) const;
    Vec2 worldToScreenPoint(Vec3 world) const;
    // World to viewport: (0, 0) lower-left, (1, 1) upper-right of the view.
    Vec2 worldToViewportPoint(Vec3 world) const;
};

}  // namespace platform
