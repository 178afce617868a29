/*
 * A shared dot-row drawer, reached through its static instance, which is null while none is awake.
 */
#pragma once
// The row of dots marking a gliding target's path.

#include <vector>

#include "platform/scene.h"

namespace platform {
struct Sprite;
}

class DottedLine : public platform::Component {
  public:
    static DottedLine* instance;

    float _size = 0.1f;
    // World units between neighbouring dots; must be above 0.
    float _distance = 0.3f;
    const platform::Sprite* _dotSprite = nullptr;
    platform::Color _color;
    int _sortingOrder = 0;
    // The dots now in the scene, kept for DestroyAllDots.
    std::vector<platform::GameObject*> _dots;

    void awake() override;
    void onDestroy() override;

    void DrawDotLine(platform::Vec2 startPoint, platform::Vec2 endPoint);
    void DestroyAllDots();
    platform::GameObject& createDot();
};
