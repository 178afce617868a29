/*
 * Plays one reusable particle system at the point of impact, recoloured for each hit. awake must
 * run first, as it fills the settings pointer that playing requires.
 */
#include "game/effects/VFXManeger.h"

#include "platform/particles.h"

VFXManeger* VFXManeger::Instance = nullptr;

void VFXManeger::awake() {
    if (!Instance) Instance = this;
    _ballToGuardVfxMainModule = _ballToGuardVFX;
    // Stopped at the start so that nothing bursts before the first hit.
    if (_ballToGuardVFX) _ballToGuardVFX->stop();
}

void VFXManeger::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void VFXManeger::PlayBallToGuardVFX(platform::Vec2 position, platform::Color ballColor,
                                    platform::Color guardColor) {
    if (!_ballToGuardVFX || !_ballToGuardVfxMainModule) return;
    _ballToGuardVFX->gameObject().setPosition(platform::Vec3(position, 0));
    // Stepped: particles drawn at a time up to 0.2 take the ball's colour, the rest the guard's.
    const platform::GradientColorKey colors[] = {{ballColor, 0.2f}, {guardColor, 1.0f}};
    // A single key keeps the alpha at 1 over the whole gradient.
    const platform::GradientAlphaKey alphas[] = {{1.0f, 1.0f}};
    platform::Gradient gradient;
    gradient.mode = platform::GradientMode::Fixed;
    gradient.setKeys(colors, alphas);
    // The colours are set before play so that the new burst is emitted with them.
    _ballToGuardVfxMainModule->setStartColorRandomFromGradient(gradient);
    _ballToGuardVFX->play();
}
