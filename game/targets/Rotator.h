#pragma once
// Turns a target's guards about the ring's centre.

#include "platform/scene.h"

class Rotator : public platform::Component {
public:
    bool can_Rotate = false;
    float _rotateSpeed = 0;  // degrees per second, sign gives the direction
    platform::GameObject* selectedGuard = nullptr;

    void update() override;
    void Rotate(float speed);
    void Hide();
    void DeActive();
};
