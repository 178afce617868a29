#pragma once
// The ring the ball falls into. The same class serves station, target and waiting ring:
// placement, grow and shrink, guards, glide, and the level's obstacles.

#include <vector>

#include "game/level/GuardType.h"
#include "platform/scene.h"

struct ObstacleKind;
struct Step;
namespace platform {
class Random;
}

class Target : public platform::Component {
  public:
    static constexpr float EPSILON_DISTANCE = 1.0f;

    platform::GameObject* activeRotator = nullptr;
    platform::GameObject* _rotator90 = nullptr;
    platform::GameObject* _rotator120 = nullptr;
    platform::GameObject* _rotator180 = nullptr;
    // The template of each kind of obstacle this ring may be given.
    struct ObstacleTemplate {
        const ObstacleKind* kind;
        platform::Template prototype;
    };
    std::vector<ObstacleTemplate> _obstacleTemplates;
    // This level's obstacles, one per kind that came, in the kinds' order.
    struct LevelObstacle {
        const ObstacleKind* kind;
        platform::GameObject* object;
    };
    std::vector<LevelObstacle> _obstacles;
    platform::Vec2 _firstPoint;
    platform::Vec2 _scendPoint;
    platform::Vec2 _targetPoint;
    platform::Vec2 _spaceOfMove;
    bool _canMove = false;
    bool _isMoveSeted = false;
    float _smoothTimeForMove = 0;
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
    void setObstacleTemplate(const ObstacleKind& kind, platform::Template prototype);
    // Each kind draws whether this level has one, and makes it: after the guards, before the
    // glide and the placing, which leave room for them.
    void SetObstacles(platform::GameObject& station, const Step& step, platform::Random& random);
    // This level's obstacle of that kind, if it has one.
    platform::GameObject* obstacle(const ObstacleKind& kind) const;
    // The height the level's obstacles take between the station and the ring.
    float obstacleRoom() const;
    // The first two steps of both HideGuards and ResetToFirstState: the obstacles stop
    // following and go away, the glide stops and its dotted path goes.
    void endObstaclesAndGlide();
};
