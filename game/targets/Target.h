#pragma once
// The ring the ball falls into. The same class serves station, target and waiting ring:
// placement, grow and shrink, guards, glide and barrier.

#include "game/level/GuardType.h"
#include "platform/scene.h"

class Barrier;

class Target : public platform::Component {
  public:
    static constexpr float EPSILON_DISTANCE = 1.0f;

    platform::GameObject* activeRotator = nullptr;
    platform::GameObject* _rotator90 = nullptr;
    platform::GameObject* _rotator120 = nullptr;
    platform::GameObject* _rotator180 = nullptr;
    platform::Template _barrierTemplate;
    platform::Vec2 _firstPoint;
    platform::Vec2 _scendPoint;
    platform::Vec2 _targetPoint;
    platform::Vec2 _spaceOfMove;
    bool _canMove = false;
    bool _isMoveSeted = false;
    float _smoothTimeForMove = 0;
    platform::GameObject* _barrier = nullptr;
    Barrier* _barrierCs = nullptr;
    platform::Vec2 _spaceOfSetBarrier;
    platform::Vec2 _barrierSize1;
    bool _isBarrierSeted = false;
    bool _isBarrierMoveSeted = false;
    bool _isBarrierScalingSeted = false;
    platform::Vec2 _spaceOfSetPosition;
    platform::Vec2 _velocity;
    platform::Vec2 _guardSize;
    bool _canShow = false;
    bool _canHide = false;
    float _showAndHideAnimationSpeed = 10;
    platform::Vec3 _localScale{1, 1, 1};

    void update() override;
    void remap(const platform::CloneMap& map) override;

    void SetPosition(platform::GameObject& station, float minDistance, float maxDistance);
    void Show();
    void Hide();
    void ResetToFirstState();
    // Every rotator back at rest and inactive, none in use, no guard selected: the ring as
    // made. Used by a restart, which must not inherit guards turning from an earlier level.
    void ResetRotators();
    void SetGuards(GuardType guardType);
    void HideGuards();
    void SetMoveTarget(platform::GameObject& station, platform::Vec2 minRangeOfSpaceMove,
                       platform::Vec2 maxRangeOfSpaceMove, float smoothTimeForMove);
    void SetBarrier(platform::GameObject& station, float barrierSize, float minHeight,
                    float maxHeight, bool canMove, float valueOfScale);
    void endBarrierAndGlide();
};
