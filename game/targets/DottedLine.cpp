/*
 * Lays dots at even spacing from one point towards another and remembers them, so that the whole
 * row can be destroyed later. Drawing adds to the dots already there, so an old path has to be
 * cleared with DestroyAllDots first. The first instance to awake is the shared one until it is
 * destroyed.
 */
#include "game/targets/DottedLine.h"

#include <string>

#include "platform/engine.h"
#include "platform/sprite.h"

DottedLine* DottedLine::instance = nullptr;

void DottedLine::awake() {
    if (!instance) instance = this;
}

void DottedLine::onDestroy() {
    if (instance == this) instance = nullptr;
}

platform::GameObject& DottedLine::createDot() {
    platform::GameObject& dot = scene().createObject("dot");
    dot.setLocalScale({_size, _size, 0});
    dot.setParent(&gameObject(), true);
    auto& sr = dot.addComponent<platform::SpriteRenderer>();
    sr.sprite = _dotSprite;
    sr.color = _color;
    sr.sortingOrder = _sortingOrder;
    return dot;
}

void DottedLine::DrawDotLine(platform::Vec2 startPoint, platform::Vec2 endPoint) {
    const platform::Vec2 dir = (endPoint - startPoint).normalized();
    const float length = platform::Vec2::distance(startPoint, endPoint);
    if (!(_distance > 0)) {
        // A spacing of 0 would never reach the end.
        engine().log().error("DottedLine._distance: must be above 0, got " +
                             std::to_string(_distance));
        return;
    }
    if (dir.x == 0 && dir.y == 0) return;  // too short to have a direction
    platform::Vec2 p = startPoint;
    // Measured from the start, so stepping past the end stops the loop. Length 1 with spacing 0.3
    // gives dots at 0, 0.3, 0.6 and 0.9, and none at the end point itself.
    while (platform::Vec2::distance(startPoint, p) < length) {
        platform::GameObject& dot = createDot();
        dot.setPosition({p, 0});
        _dots.push_back(&dot);
        p = p + dir * _distance;
    }
}

void DottedLine::DestroyAllDots() {
    for (platform::GameObject* dot : _dots) scene().destroy(*dot);
    _dots.clear();
}
