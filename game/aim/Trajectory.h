#pragma once
// The row of dots that previews the flight while aiming.

#include <cstdint>
#include <vector>

#include "platform/scene.h"

namespace platform {
class SpriteRenderer;
class CircleCollider2D;
class Collider2D;
}  // namespace platform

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
    // The ball strikes a wall with its edge and bounces off with the contact's restitution;
    // without these the dots mirror at the wall line.
    platform::CircleCollider2D* _ballCollider = nullptr;
    platform::Collider2D* _wallCollider = nullptr;

    void start() override;
    void prepareDots();
    void Show();
    void Hide();
    void UpdateDots(platform::Vec3 ballPos, platform::Vec2 ForceAplided, float alpha_Of_color);
    // Where a ball starting at x with horizontal speed vx is after t seconds between the walls.
    float foldAtWalls(float x, float vx, float t) const;
    // Where a ball launched from `start` at `velocity` is after `t` seconds, as the dots show it.
    platform::Vec2 pointAt(platform::Vec2 start, platform::Vec2 velocity, float t) const;
};
