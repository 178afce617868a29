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
    // How close to the canvas's edges the popup's lines may come, canvas units (designer's).
    float _screenMargin = 24;
    // The largest scale the show animations give a line (they grow past 1 and settle).
    float _linesPeakScale = 1.25f;
    // The bonus lines, in the player's language: one excellent throw, the prefix of two or more
    // (the count follows it), and the same for jumps.
    std::string _excellentWord, _excellentManyWord, _jumpWord, _jumpManyWord;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void remap(const platform::CloneMap& map) override;
    const platform::EventTable* events() const override;

    void setPosition();
    // Where the popup's anchor goes for the target at `posInUi`: shifted inward as far as its
    // lines, as drawn so far, need to stay whole on the canvas.
    platform::Vec2 keptOnCanvas(platform::Vec2 posInUi);
    void ShowScoreReceiveVFX(platform::GameObject& target, platform::Color ballColor, int32_t score,
                             int32_t excellentNumber, int32_t jumpNumber);
    void StopShowingScoreVFX();
    void PlayTotalVFXSound();
    void PlayExcellentVFXSound();
    void PlayJumpVFXSound();

  private:
    // The lines' extent around the anchor at their largest, the most seen since the show began
    // (a line's place is set by its animation), so the popup never moves back out.
    platform::Vec2 reachLow_, reachHigh_;
    bool showsExcellent_ = false, showsJump_ = false;
};
