/*
 * Shows the points of one throw near an object and keeps them whole on the canvas.
 * ShowScoreReceiveVFX stores the target, writes the texts and fires at most one animator trigger;
 * while the flag it sets is on, fixedUpdate places the popup again on each step. The sounds and
 * the final removal are reached by name through the event table. awake must have found the
 * components and start the canvas size before placement takes full effect.
 */
#include "game/effects/ScoreReceiveVFX.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/audio/AudioAndVibrationManeger.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {
void playSound(const char* name) {
    if (AudioAndVibrationManeger::instance) AudioAndVibrationManeger::instance->play(name);
}
}  // namespace

void ScoreReceiveVFX::awake() {
    platform::GameObject* parent = gameObject().parent();
    // Just the direct parent is asked for the canvas, so the popup has to be created right under
    // the object that carries it.
    _scoreVFXCanvas = parent ? parent->getComponent<platform::Canvas>() : nullptr;
    _animator = gameObject().getComponent<platform::Animator>();
    _rectTransform = gameObject().getComponent<platform::RectTransform>();
    _cam = engine().mainCamera();
}

void ScoreReceiveVFX::start() {
    if (_scoreVFXCanvas) _uiScreenSize = _scoreVFXCanvas->size();
}

void ScoreReceiveVFX::fixedUpdate() {
    if (_canShowingScoreVFX) setPosition();
}

void ScoreReceiveVFX::remap(const platform::CloneMap& map) {
    // These four references are set from outside, so a clone has to have them translated; the
    // canvas, animator and camera are looked up again by awake.
    _totalReceiveScoreTxt = map(_totalReceiveScoreTxt);
    _excellentTxt = map(_excellentTxt);
    _jumpTxt = map(_jumpTxt);
    _ringVfxImg = map(_ringVfxImg);
}

const platform::EventTable* ScoreReceiveVFX::events() const {
    // Built once and shared by all popups; being static, it stays valid after the return. The
    // strings are the lookup names, so renaming a method does not change them.
    static const platform::EventTable table = platform::makeEvents<ScoreReceiveVFX>({
        {"StopShowingScoreVFX", &ScoreReceiveVFX::StopShowingScoreVFX},
        {"PlayTotalVFXSound", &ScoreReceiveVFX::PlayTotalVFXSound},
        {"PlayExcellentVFXSound", &ScoreReceiveVFX::PlayExcellentVFXSound},
        {"PlayJumpVFXSound", &ScoreReceiveVFX::PlayJumpVFXSound},
    });
    return &table;
}

void ScoreReceiveVFX::setPosition() {
    // The target is held by plain pointer and read again on every fixed step, so it must outlive
    // the popup's tracking.
    if (!_target || !_cam || !_rectTransform) return;
    // The viewport result is a fraction of the view: (0.5, 0.25) on a 1080 by 1920 canvas becomes
    // (540, 480).
    platform::Vec2 v = _cam->worldToViewportPoint(_target->position());
    // The popup is anchored at the canvas's lower-left corner: anchored position = canvas units.
    _posInUi = {v.x * _uiScreenSize.x, v.y * _uiScreenSize.y};
    _rectTransform->anchoredPosition = keptOnCanvas(_posInUi);
}

platform::Vec2 ScoreReceiveVFX::keptOnCanvas(platform::Vec2 p) {
    // Before the first frame the canvas's size is not known: the design leaves the popup at the
    // corner then.
    if (_uiScreenSize.x <= 0 || _uiScreenSize.y <= 0) return p;
    // The points line always counts; a bonus line counts only when this score shows it.
    const std::pair<platform::Text*, bool> lines[] = {
        {_totalReceiveScoreTxt, true}, {_excellentTxt, showsExcellent_}, {_jumpTxt, showsJump_}};
    for (const auto& [t, shown] : lines) {
        // A line about to appear counts already, at its largest, so the popup does not move
        // when it grows.
        if (!t || !shown || t->text().empty()) continue;
        const auto* rt = t->gameObject().getComponent<platform::RectTransform>();
        if (!rt) continue;
        // The lines are centred on their rectangles, anchored at the popup's centre.
        float w = t->preferredWidth();
        if (t->wrap) w = std::min(w, rt->sizeDelta.x);
        const float k = std::max(_linesPeakScale, 1.0f);
        // With a width of 200, a peak scale of 1.25 and an outline of 2, the half width is 200 / 2
        // * 1.25 + 2 = 127. The outline is added after scaling.
        const platform::Vec2 half{w / 2 * k + t->outlineWidth,
                                  rt->sizeDelta.y / 2 * k + t->outlineWidth};
        const platform::Vec2 c = rt->anchoredPosition;
        // Widens the stored extent and never shrinks it, so each call has an effect on later ones.
        reachLow_ = {std::min(reachLow_.x, c.x - half.x), std::min(reachLow_.y, c.y - half.y)};
        reachHigh_ = {std::max(reachHigh_.x, c.x + half.x), std::max(reachHigh_.y, c.y + half.y)};
    }
    auto keep = [&](float at, float low, float high, float size) {
        // On a 1080 wide canvas with margin 24 and lines reaching from -100 to 100, the anchor may
        // lie between 124 and 956; a target at 20 puts it at 124.
        const float from = _screenMargin - low, to = size - _screenMargin - high;
        // Wider than the canvas: centred, clipped evenly on both sides.
        if (from > to) return (from + to) / 2;
        return std::clamp(at, from, to);
    };
    return {keep(p.x, reachLow_.x, reachHigh_.x, _uiScreenSize.x),
            keep(p.y, reachLow_.y, reachHigh_.y, _uiScreenSize.y)};
}

void ScoreReceiveVFX::ShowScoreReceiveVFX(platform::GameObject& target, platform::Color ballColor,
                                          int32_t score, int32_t excellentNumber,
                                          int32_t jumpNumber) {
    _target = &target;
    // Places the popup right away instead of leaving it where it was created until the next fixed
    // step.
    setPosition();
    _canShowingScoreVFX = true;
    if (_ringVfxImg) _ringVfxImg->color = ballColor;
    if (_totalReceiveScoreTxt) _totalReceiveScoreTxt->setText("+" + std::to_string(score));

    auto trigger = [this](const char* name) {
        if (_animator) _animator->setTrigger(name);
    };
    // A score of 1 suppresses both bonus lines whatever their counts, matching the early return
    // below.
    showsExcellent_ = score != 1 && excellentNumber >= 1;
    showsJump_ = score != 1 && jumpNumber >= 1;
    if (score == 1) {
        trigger("Totall score receive (show)");
        return;
    }
    // A count of 1 shows the word alone; a count of 3 shows the plural prefix followed by 3.
    if (_excellentTxt) {
        if (excellentNumber == 1)
            _excellentTxt->setText(_excellentWord);
        else if (excellentNumber >= 2)
            _excellentTxt->setText(_excellentManyWord + std::to_string(excellentNumber));
    }
    if (_jumpTxt) {
        if (jumpNumber == 1)
            _jumpTxt->setText(_jumpWord);
        else if (jumpNumber >= 2)
            _jumpTxt->setText(_jumpManyWord + std::to_string(jumpNumber));
    }
    // The combined case is tested first, since either single test would also accept it.
    if (excellentNumber >= 1 && jumpNumber >= 1)
        trigger("Totall score receive + Excellent  + Jump (show)");
    else if (excellentNumber >= 1)
        trigger("Totall score receive + Excellent (show)");
    else if (jumpNumber >= 1)
        trigger("Totall score receive + Jump (show)");
}

void ScoreReceiveVFX::StopShowingScoreVFX() { scene().destroy(gameObject()); }

void ScoreReceiveVFX::PlayTotalVFXSound() { playSound("Total VFX Score Receive"); }

void ScoreReceiveVFX::PlayExcellentVFXSound() { playSound("Excellent VFX Score Receive"); }

void ScoreReceiveVFX::PlayJumpVFXSound() { playSound("jump VFX Score Receive"); }
