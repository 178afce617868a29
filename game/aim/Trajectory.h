#pragma once
// The row of dots that previews the flight while aiming.

#include <cstdint>
#include <vector>

#include "platform/scene.h"

namespace platform {
class SpriteRenderer;
}

class Trajectory : public platform::Component {
public:
    int32_t _dotsNumber = 0;
    platform::GameObject* _dotsParent = nullptr;
    platform::Template _dotTemplate;
    float _dotsSpacing = 0;
    float _deltaScaleForNextDots = 0;
    platform::Color _dotsColor;
    platform::Vec2 _scaleOfDot{1, 1};
    float _screenToWorldSizeX = 0;
    platform::Vec2 _pos;
    float _timeStamp = 0;
    std::vector<platform::GameObject*> _dotsList;
    std::vector<platform::SpriteRenderer*> _dotRenderers;  // beside _dotsList, looked up once

    void start() override;
    void prepareDots();
    void Show();
    void Hide();
    void UpdateDots(platform::Vec3 ballPos, platform::Vec2 ForceAplided, float alpha_Of_color);
};
