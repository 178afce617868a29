#pragma once
// The marker shown where the ball struck a side wall.

#include "platform/scene.h"

class CollitionWithWall : public platform::Component {
  public:
    platform::Vec2 position;

    void start() override;
    void Destroy();
    const platform::EventTable* events() const override;  // Destroy
};
