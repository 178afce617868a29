#pragma once
// The particle burst where the ball strikes a guard.

#include "platform/scene.h"

namespace platform {
class ParticleSystem;
}

class VFXManeger : public platform::Component {
  public:
    static VFXManeger* Instance;
    platform::ParticleSystem* _ballToGuardVFX = nullptr;
    platform::ParticleSystem* _ballToGuardVfxMainModule = nullptr;  // its main settings

    void awake() override;
    void onDestroy() override;
    void PlayBallToGuardVFX(platform::Vec2 position, platform::Color ballColor,
                            platform::Color guardColor);
};
