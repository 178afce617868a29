#pragma once
// A player for tests: aims every throw by sketching the flight so that the ball enters the
// target through its open guard. It plays through the headless session's commands, which
// write what it did as a headless script.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "game/aim/FlightSketch.h"
#include "game/aim/Throw.h"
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
#include "scene/GameScene.h"
#include "scene/headless/HeadlessSession.h"

namespace scenario {

class AutoPlayer {
  public:
    AutoPlayer(platform::HeadlessRuntime& runtime, ringshot::GameScene& scene)
        : rt_(runtime), s_(scene), session_(runtime, scene) {
        session_.record(true);
    }

    std::string script() const { return session_.script(); }

    // Advances time and writes it to the script.
    void run(int frames) { session_.frames(frames); }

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
    bool click(const char* handler) { return session_.click(handler); }
    // The replay prints its state here.
    void writeState() { session_.state(); }
    // The rewarded advertisement on screen pays out and closes.
    void rewardAd() { session_.adReward(); }
    // The advertisement on screen (the interstitial of a restart) is closed.
    void closeAd() { session_.adClose(); }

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

    // Searches pulls, sketching the flight of each (gravity, wall bounces, the barrier, the
    // turning guards, a gliding target), and takes the first that enters through the open guard.
    bool solve(platform::Vec2& pull) {
        GameManeger& gm = *s_.gameManeger;
        LevelDesigner& ld = *s_.levelDesigner;
        auto* target = ld.target->getComponent<Target>();
        GameObject* rotObj = target->activeRotator;
        auto* rot = rotObj ? rotObj->getComponent<Rotator>() : nullptr;
        if (!rot || !rot->selectedGuard) return false;
        auto* edge = rot->selectedGuard->getComponent<platform::EdgeCollider2D>();
        auto* trigger = ld.target->getComponent<platform::CircleCollider2D>();
        if (!edge || edge->points.empty() || !trigger) return false;
        FlightSketch f;
        f.gravity = rt_.engine().physics().gravity();
        f.ballRadius = s_.ball->_ballColloderDiameter / 2;
        f.wallX = ld.screenToWorldSize.x;
        float bounce = 0;
        if (auto* wall = s_.walls[1] ? s_.walls[1]->getComponent<platform::Collider2D>() : nullptr)
            bounce = wall->bounciness;
        if (auto* ball = s_.ball->gameObject().getComponent<platform::Collider2D>())
            bounce = std::max(bounce, ball->bounciness);
        f.wallBounce = bounce;
        if (platform::GameObject* barrier = target->obstacle(Barrier::kind)) {
            f.hasBarrier = true;
            f.barrier = SketchBox::around(barrier->position(), Barrier::on(*target)->_barrierSize1,
                                          barrier->rotation(), f.ballRadius);
        }
        SketchRing ring;
        ring.centre = ld.target->position();
        ring.glide = target->_canMove ? target->_velocity : platform::Vec2{};
        ring.gateDegrees = rot->selectedGuard->rotation();
        ring.turn = rot->can_Rotate ? rot->_rotateSpeed : 0.0f;
        const platform::Vec2 p0 = edge->points.front();
        ring.gateHalfDegrees = std::fabs(std::atan2(p0.y, p0.x)) * platform::kRadToDeg;
        ring.outer = p0.magnitude() + edge->edgeRadius;
        ring.inner = p0.magnitude() - edge->edgeRadius;
        ring.catchRadius = trigger->radius;
        const float allowed = ring.usableHalfDegrees(f.ballRadius) - 4.0f;
        const ThrowModel model = gm.throwModel();
        const platform::Vec2 station = ld.station->position();
        for (float len = 0.6f; len < gm._maxDistance * 0.98f; len += 0.08f)
            for (float a = 0; a < 360; a += 2.5f) {
                const platform::Vec2 p = dir(a) * len;
                const SketchEntry e =
                    sketchEntry(f, ring, model.startOf(station, p), model.launch(p).velocity,
                                (kDragFrames + 2) / 60.0f);
                if (e.caught && e.worstGap < allowed) {
                    pull = p;
                    return true;
                }
            }
        return false;
    }

    void drag(platform::Vec2 pull) {
        platform::Vec2 from = s_.ball->humanPos();
        platform::Vec2 to = from - pull;
        session_.drag(from.x, from.y, to.x, to.y, kDragFrames / 60.0);
    }

    static constexpr int kDragFrames = 6;
    platform::HeadlessRuntime& rt_;
    ringshot::GameScene& s_;
    ringshot::HeadlessSession session_;
};

}  // namespace scenario
