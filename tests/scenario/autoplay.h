#pragma once
// A player for tests: aims every throw by solving the ballistic flight so that the ball
// enters the target through its open guard, and writes what it did as a headless script.

#include <cmath>
#include <sstream>
#include <string>

#include "app/scene/GameScene.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/GameManeger.h"
#include "game/targets/Barrier.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/camera.h"
#include "platform/headless.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace scenario {

class AutoPlayer {
  public:
    AutoPlayer(platform::HeadlessRuntime& runtime, ringshot::GameScene& scene)
        : rt_(runtime), s_(scene) {}

    std::string script() const { return script_.str(); }

    // Advances time and writes it to the script.
    void run(int frames) {
        rt_.runFrames(frames);
        script_ << "frames " << frames << "\n";
    }

    // Waits until the ball rests in its station and the drag area is open (at most ~6 s).
    bool waitUntilReady() {
        for (int i = 0; i < 60; ++i) {
            if (ready()) return true;
            run(6);
        }
        return false;
    }

    // One aimed throw. Returns false when no throw could be found.
    bool throwBall() {
        for (int attempt = 0; attempt < 120; ++attempt) {
            platform::Vec2 pull;
            if (solve(pull)) {
                drag(pull);
                return true;
            }
            run(6);  // let the guards turn and try again
        }
        return false;
    }

    // Taps a button through the UI, as the command line's `click` does.
    bool click(const char* handler) {
        platform::Button* b = rt_.engine().ui().findReachableButton(handler);
        if (!b) return false;
        rt_.engine().ui().tapButton(*b);
        rt_.frame();
        script_ << "click " << handler << "\n";
        return true;
    }
    // The replay prints its state here.
    void writeState() { script_ << "state\n"; }
    // The rewarded advertisement on screen pays out and closes.
    void rewardAd() {
        rt_.ads().earnReward();
        rt_.frame();
        script_ << "ad reward\n";
    }
    // The advertisement on screen (the interstitial of a restart) is closed.
    void closeAd() {
        rt_.ads().closeShown();
        rt_.frame();
        script_ << "ad close\n";
    }

  private:
    bool ready() const {
        GameManeger& gm = *s_.gameManeger;
        Ball& b = *s_.ball;
        GameObject* t = s_.levelDesigner->target;
        return gm._dragBtn->activeSelf() && b._rb->isKinematic() && !b.canMoveToTarget &&
               !gm.isDraging && t && t->localScale().x > 0.99f;
    }
    using GameObject = platform::GameObject;

    static platform::Vec2 dir(float degrees) {
        float r = degrees * platform::kPi / 180.0f;
        return {std::cos(r), std::sin(r)};
    }
    static float cross(platform::Vec2 a, platform::Vec2 b) { return a.x * b.y - a.y * b.x; }

    // Searches pulls, flying each one ahead (gravity, wall bounces, the barrier, the turning
    // guards, a gliding target), and takes the first that enters through the open guard.
    bool solve(platform::Vec2& pull) {
        GameManeger& gm = *s_.gameManeger;
        LevelDesigner& ld = *s_.levelDesigner;
        auto* target = ld.target->getComponent<Target>();
        GameObject* rotObj = target->activeRotator;
        auto* rot = rotObj ? rotObj->getComponent<Rotator>() : nullptr;
        if (!rot || !rot->selectedGuard) return false;
        Flight f;
        f.g = rt_.engine().physics().gravity();
        f.omega = rot->can_Rotate ? rot->_rotateSpeed : 0.0f;
        f.gate = rot->selectedGuard->rotation();
        f.halfGate = 180.0f / rotObj->childCount() - 3.0f;
        f.center = ld.target->position();
        f.vel = target->_canMove ? target->_velocity : platform::Vec2{};
        f.wall = ld.screenToWorldSize.x - s_.ball->_ballColloderDiameter / 2;
        f.radius = s_.ball->_ballColloderDiameter / 2;
        if (target->obstacle(Barrier::kind)) {
            f.hasBarrier = true;
            f.barrier = target->obstacle(Barrier::kind)->position();
            f.barrierHalf = Barrier::on(*target)->_barrierSize1 * 0.5f;
        }
        const platform::Vec2 station = ld.station->position();
        for (float len = 0.6f; len < gm._maxDistance * 0.98f; len += 0.08f)
            for (float a = 0; a < 360; a += 2.5f) {
                platform::Vec2 p = dir(a) * len;
                platform::Vec2 v = p * gm._pushforce;
                platform::Vec2 start = station - p * gm._ratioMoveBallInTrajectory;
                if (f.enters(start, v, (kDragFrames + 2) / 60.0f)) {
                    pull = p;
                    return true;
                }
            }
        return false;
    }

    struct Flight {
        platform::Vec2 g, center, vel, barrier, barrierHalf;
        float omega = 0, gate = 0, halfGate = 0, wall = 0, radius = 0;
        bool hasBarrier = false;
        static constexpr float kGuardRadius = 0.645f;  // the arcs' outer edge
        static constexpr float kBounce = 0.6f;
        static constexpr float kTrigger = 0.2f;  // the ring's trigger radius
        bool enters(platform::Vec2 p, platform::Vec2 v, float delay) const {
            const float dt = 1.0f / 240;
            bool inside = false;
            for (float t = 0; t < 2.0f; t += dt) {
                platform::Vec2 c = center + vel * (t + delay);
                platform::Vec2 before = p - c;
                v = v + g * dt;
                p = p + v * dt;
                if (p.x > wall || p.x < -wall) {
                    p.x = p.x > 0 ? 2 * wall - p.x : -2 * wall - p.x;
                    v.x = -v.x * kBounce;
                }
                if (hasBarrier && std::fabs(p.x - barrier.x) < barrierHalf.x + radius &&
                    std::fabs(p.y - barrier.y) < barrierHalf.y + radius)
                    return false;
                platform::Vec2 rel = p - c;
                float d0 = before.magnitude(), d1 = rel.magnitude();
                const float ring = kGuardRadius + radius;
                if (inside) {
                    if (d1 <= kTrigger + radius) return true;  // in the ring: a score
                    if (d1 > ring) return false;               // out again without scoring
                } else if (d0 > ring && d1 <= ring) {
                    // Crossing the guards' circle from outside: only through the open guard,
                    // with room for the ball's own size.
                    float ang = std::atan2(rel.y, rel.x) * 180.0f / platform::kPi;
                    float gateNow = gate + omega * (t + delay);
                    float diff = std::fmod(std::fabs(ang - gateNow), 360.0f);
                    if (diff > 180) diff = 360 - diff;
                    float margin =
                        std::asin(std::min(1.0f, radius / kGuardRadius)) * 180.0f / platform::kPi;
                    if (diff >= halfGate - margin - 4.0f) return false;
                    inside = true;
                }
                if (p.y < center.y - 6.0f) return false;
            }
            return false;
        }
    };

    void drag(platform::Vec2 pull) {
        platform::Vec2 from = s_.ball->humanPos();
        platform::Vec2 to = from - pull;
        platform::Camera& cam = *rt_.engine().mainCamera();
        platform::Vec2 a = cam.worldToScreenPoint({from.x, from.y, 0});
        platform::Vec2 b = cam.worldToScreenPoint({to.x, to.y, 0});
        rt_.pointerDown(a);
        rt_.frame();
        for (int i = 1; i <= kDragFrames; ++i) {
            rt_.pointerMove(a + (b - a) * (static_cast<float>(i) / kDragFrames));
            rt_.frame();
        }
        rt_.pointerUp();
        rt_.frame();
        script_.precision(9);
        script_ << "drag " << from.x << " " << from.y << " " << to.x << " " << to.y << " "
                << kDragFrames / 60.0 << "\n";
    }

    static constexpr int kDragFrames = 6;
    platform::HeadlessRuntime& rt_;
    ringshot::GameScene& s_;
    std::ostringstream script_;
};

}  // namespace scenario
