#pragma once
// The one ball: its body, the loss test, the glide to a ring's centre, contacts and scoring.

#include <cstdint>

#include "platform/scene.h"

class CameraManeger;
namespace platform {
class RigidBody2D;
class CircleCollider2D;
class ParticleSystem;
class SpriteRenderer;
class Animator;
}  // namespace platform

class Ball : public platform::Component {
  public:
    bool canMoveToTarget = false;
    float _speedOfMoveToTarget = 0;
    platform::Template _vFXOfBallCollisionWithWallTemplate;
    int32_t _excellentNumberShootHistory = 1;  // E
    int32_t _jumpShootHistory = 0;             // J
    platform::RigidBody2D* _rb = nullptr;
    platform::CircleCollider2D* _col = nullptr;
    platform::Vec2 _target_position;
    float _stationYPositaion = 0;
    float _stationColliderRadius = 0;
    float _ballColloderDiameter = 0;
    bool _canCheckForLossing = false;
    platform::Color _nextColor;
    platform::ParticleSystem* ballTrailer = nullptr;
    CameraManeger* _cameraManeger = nullptr;
    int32_t _newScoreReceive = 0;
    platform::SpriteRenderer* _spriteRenderer = nullptr;  // own sprite, cached at creation
    platform::Animator* _animator = nullptr;              // own controller, cached at creation
    // The station, target or shooter ring whose area the ball is in now, if any.
    platform::GameObject* _ringAreaInside = nullptr;
    bool _roseSinceLaunch = false;       // the flight has gone upward since the last launch
    bool _lossReported = false;          // this fall has been reported lost
    platform::Vec3 _restScale{1, 1, 1};  // its scale when made; the catch's pulse returns to it

    void awake() override;
    void update() override;
    void onCollisionEnter(const platform::Collision& collision) override;
    void onTriggerEnter(platform::GameObject& other) override;
    void onTriggerExit(platform::GameObject& other) override;
    const platform::EventTable* events() const override;  // changeColor

    platform::Vec2 humanPos() const;
    void SetActiveRb(bool active);
    void Add_force(platform::Vec2 force);
    void SetCanCheckForLossing(bool canCheck);
    void SetColor(platform::Color c);
    void SetNextColor(platform::Color c);
    void changeColor();
    void ResetOptions(platform::Vec2 stationPos);
    // How high above a station the ball is dropped from: 2 units, or just below an obstacle
    // standing over the station, which would otherwise catch the ball (or hold it inside).
    float dropHeight(platform::Vec2 stationPos) const;
    void PlayGoalSound(int32_t excellentHistoryNumber);
    platform::Color color() const;  // the ball's sprite colour

  private:
    void landInStation(platform::GameObject& station);
    void catchIfFallingBack();
    void reportLoss();
};
