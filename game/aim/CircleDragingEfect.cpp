#include "game/aim/CircleDragingEfect.h"

#include "platform/engine.h"
#include "platform/sprite.h"

void CircleDragingEfect::start() {
    _spriteRenderer = gameObject().getComponent<platform::SpriteRenderer>();
    _spriteSize = (_spriteRenderer ? _spriteRenderer->spriteSize().x : 0.0f) - 0.5f;
    if (_spriteSize <= 0)
        engine().log().error("CircleDragingEfect on '" + gameObject().name +
                             "': the circle needs a sprite wider than 0.5 units; it stays hidden");
    gameObject().setLocalScale({0, 0, 0});
}

void CircleDragingEfect::ShowDragingEfect(platform::Vec2 stationPos) {
    gameObject().setPosition({stationPos.x, stationPos.y, 0});
    _stationPos = stationPos;
    // The colour is taken once per drag: a recolour of the ball mid-drag does not reach it.
    if (_spriteRenderer && _ball)
        if (auto* ballSprite = _ball->getComponent<platform::SpriteRenderer>())
            _spriteRenderer->color = ballSprite->color;
}

void CircleDragingEfect::UpdateDragingEfect(float colorAlpha) {
    if (_ball && _spriteSize > 0) {
        float d = platform::Vec2::distance(_ball->position().xy(), _stationPos);
        float s = d / _spriteSize * 2;
        gameObject().setLocalScale({s, s, 0});
    }
    // Seen from the first pull that throws, stronger as the pull grows.
    if (_spriteRenderer)
        _spriteRenderer->color.a =
            colorAlpha > 0 ? _minAlpha + (_maxAlpha - _minAlpha) * colorAlpha : 0;
}

void CircleDragingEfect::HideDragingEfect() { gameObject().setLocalScale({0, 0, 0}); }
