#pragma once
// Turns a target's guards about the ring's centre.

#include <vector>

#include "platform/scene.h"

class Rotator : public platform::Component {
  public:
    bool can_Rotate = false;
    float _rotateSpeed = 0;  // degrees per second, sign gives the direction
    platform::GameObject* selectedGuard = nullptr;

    void update() override;
    void remap(const platform::CloneMap& map) override;
    void Rotate(float speed);
    void Hide();
    void DeActive();

    // Puts the guards back as they were when the rotator was first used: the hide animation
    // may have scaled, deactivated or disabled them. The first call only takes note.
    void restoreGuards();

    struct GuardState {
        platform::GameObject* guard;
        platform::Vec3 scale;
        bool active;
    };
    std::vector<GuardState> _normalGuards;
    platform::Vec3 _normalScale{1, 1, 1};
    bool _normalTaken = false;
};
