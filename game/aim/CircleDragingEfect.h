#pragma once
// The translucent circle around the station that grows with the pull.

#include "platform/scene.h"

namespace platform {
class SpriteRenderer;
}

class CircleDragingEfect : public platform::Component {
  public:
    platform::GameObject* _ball = nullptr;
    platform::Vec2 _stationPos;
    float _spriteSize = 0;
    platform::SpriteRenderer* _spriteRenderer = nullptr;
    float _maxAlpha = 0.4f;  // the circle's opacity at the longest pull
    float _minAlpha = 0;     // and just past the shortest that throws

    void start() override;
    void ShowDragingEfect(platform::Vec2 stationPos);
    void UpdateDragingEfect(float colorAlpha);
    void HideDragingEfect();
};
