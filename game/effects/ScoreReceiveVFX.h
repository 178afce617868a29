#pragma once
// One score popup: the points, the excellent and jump lines, following the target on screen.

#include <cstdint>
#include <string>

#include "platform/scene.h"

namespace platform {
class Text;
class Image;
class Canvas;
class RectTransform;
class Animator;
class Camera;
}  // namespace platform

class ScoreReceiveVFX : public platform::Component {
  public:
    platform::Text* _totalReceiveScoreTxt = nullptr;
    platform::Text* _excellentTxt = nullptr;
    platform::Text* _jumpTxt = nullptr;
    platform::Image* _ringVfxImg = nullptr;
    platform::Canvas* _scoreVFXCanvas = nullptr;
    platform::GameObject* _target = nullptr;
    platform::RectTransform* _rectTransform = nullptr;
    platform::Animator* _animator = nullptr;
    platform::Camera* _cam = nullptr;
    bool _canShowingScoreVFX = false;
    platform::Vec2 _uiScreenSize;
    platform::Vec2 _posInUi;
    // The bonus lines, in the player's language: one excellent throw, the prefix of two or more
    // (the count follows it), and the same for jumps.
    std::string _excellentWord, _excellentManyWord, _jumpWord, _jumpManyWord;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void remap(const platform::CloneMap& map) override;
    const platform::EventTable* events() const override;

    void setPosition();
    void ShowScoreReceiveVFX(platform::GameObject& target, platform::Color ballColor, int32_t score,
                             int32_t excellentNumber, int32_t jumpNumber);
    void StopShowingScoreVFX();
    void PlayTotalVFXSound();
    void PlayExcellentVFXSound();
    void PlayJumpVFXSound();
};
