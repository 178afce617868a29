#pragma once
// The obstacle on the line between station and target; may follow a gliding target and pulse.

#include "game/targets/Obstacle.h"
#include "platform/scene.h"

class Barrier : public platform::Component {
  public:
    // How the game meets barriers: drawn from the step's barrier values, above the ring.
    static const ObstacleKind kind;
    // The barrier of the ring's level, if it has one.
    static Barrier* on(const Target& ring);

    platform::Vec2 main_scale{1, 1};
    bool _canShowing = false;
    bool _canHiding = false;
    float _speedOfShowAndHide = 0;
    bool _canMove = false;
    platform::Vec2 _stationPos;
    float _barrierHeight = 0;
    platform::GameObject* _target = nullptr;
    platform::Vec2 _pos;
    bool _canScale = false;
    float valueOfScaling = 0;
    platform::Vec2 _secondScale;
    platform::Vec2 _targetScale;
    float _scalingSpeed = 0;
    // This level's draws: its drawn size, its height offset B above the station's zone, and
    // whether it may follow a gliding ring and pulse.
    platform::Vec2 _barrierSize1;
    platform::Vec2 _spaceOfSetBarrier;
    bool _isBarrierMoveSeted = false;
    bool _isBarrierScalingSeted = false;

    void start() override;
    void update() override;

    void SetPosition(float barrier_height, platform::Vec2 station_pos, platform::Vec2 target_pos);
    void SetMove(float barrier_height, platform::Vec2 station_pos, platform::GameObject* target);
    void SetScalingAnimationParameters();
    void StopMove();
    void Show();
    void Hide();
};
