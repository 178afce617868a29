#pragma once
// The start screen's hint: a hand that presses on the ball and pulls away from the first target,
// with the dots of the flight that pull gives, over and over until the player throws.

#include <vector>

#include "platform/scene.h"

namespace platform {
class SpriteRenderer;
}

class HelpHint : public platform::Component {
  public:
    platform::GameObject* _hand = nullptr;
    platform::SpriteRenderer* _handRenderer = nullptr;
    platform::Vec2 _fingertip;  // the fingertip's place on the hand sprite, world units
    std::vector<platform::SpriteRenderer*> _dots;
    std::vector<platform::SpriteRenderer*> _track;  // the finger's way from the ball
    float _dotsSpacing = 0.05f;                     // seconds of flight between dots
    float _handAlpha = 1;  // the designer's opacities, which the hint fades
    float _dotsAlpha = 1;
    float _trackAlpha = 1;

    // The gesture shown, in world units: press at `from`, release at `to`.
    bool hasGesture = false;
    platform::Vec2 from, to;

    void update() override;
    // Works out the pull that scores the level on screen and starts showing it; hides the hand
    // when there is none.
    void AimAtTarget();

  private:
    float _time = 0;
    void pose(float t);
};
