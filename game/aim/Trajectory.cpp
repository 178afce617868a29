#include "game/aim/Trajectory.h"

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

void Trajectory::start() {
    Hide();
    prepareDots();
}

void Trajectory::prepareDots() {
    size_t count = _dotsNumber > 0 ? static_cast<size_t>(_dotsNumber) : 0;
    _dotsList.assign(count, nullptr);
    _dotRenderers.assign(count, nullptr);
    if (count > 0 && !_dotTemplate) {
        engine().log().error("Trajectory on '" + gameObject().name +
                             "': no dot template; the flight preview has no dots");
        _dotsList.clear();
        _dotRenderers.clear();
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        platform::GameObject& dot = scene().instantiate(_dotTemplate, _dotsParent);
        _dotsList[k] = &dot;
        _dotRenderers[k] = dot.getComponent<platform::SpriteRenderer>();
        _scaleOfDot = _scaleOfDot - platform::Vec2{_deltaScaleForNextDots, _deltaScaleForNextDots};
        dot.setLocalScale({_scaleOfDot.x, _scaleOfDot.y, 0});
    }
}

void Trajectory::Show() {
    if (_dotsParent) _dotsParent->setActive(true);
}

void Trajectory::Hide() {
    if (_dotsParent) _dotsParent->setActive(false);
}

void Trajectory::UpdateDots(platform::Vec3 ballPos, platform::Vec2 ForceAplided,
                            float alpha_Of_color) {
    // Runs every frame of aiming: writes positions and colours only.
    _timeStamp = _dotsSpacing;
    for (size_t k = 0; k < _dotsList.size(); ++k) {
        float t = _timeStamp;
        float x = ballPos.x + t * ForceAplided.x;
        float g = engine().physics().gravity().magnitude();
        float y = ballPos.y + t * ForceAplided.y - 0.5f * g * t * t;
        // One mirror image at the wall that was crossed, as the ball bounces once there.
        float w = _screenToWorldSizeX;
        if (x > w)
            x = x - 2 * (x - w);
        else if (x < -w)
            x = x - 2 * (x + w);
        _pos = {x, y};
        _dotsList[k]->setPosition({x, y, 0});
        _dotsColor.a = alpha_Of_color;
        if (_dotRenderers[k]) _dotRenderers[k]->color = _dotsColor;
        _timeStamp += _dotsSpacing;
    }
}
