// A real engine with a camera and a one-unit sprite, for the tests of what the world draws.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/draw_world.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/sprite.h"

using namespace platform;

namespace {

constexpr float kDt = 1.0f / 60;

class RenderFixture : public ::testing::Test {
  protected:
    Engine engine;
    Camera* camera = nullptr;
    Texture texture;
    Sprite square;  // 1 x 1 unit

    void SetUp() override {
        engine.setScreenSize({1080, 1920});  // view 5.625 x 10 at size 5
        engine.random().seed(7);
        camera = &engine.scene().createObject("Main Camera").addComponent<Camera>();
        texture.id = Texture::nextId();
        square.texture = &texture;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
    GameObject& object(const char* name, Vec3 pos = {}) {
        GameObject& o = engine.scene().createObject(name);
        o.setLocalPosition(pos);
        return o;
    }
    // A still emitter that only emits when told.
    ParticleSystem& quietEmitter(GameObject& o) {
        auto& ps = o.addComponent<ParticleSystem>();
        ps.rateOverTime = 0;
        ps.startSpeed = 0;
        ps.startLifetime = 100;
        ps.maxParticles = 500;
        return ps;
    }
};

inline void expectNear(Vec2 a, Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
}

inline void expectColor(Color a, Color b, const char* what) {
    EXPECT_NEAR(a.r, b.r, 1e-5f) << what;
    EXPECT_NEAR(a.g, b.g, 1e-5f) << what;
    EXPECT_NEAR(a.b, b.b, 1e-5f) << what;
    EXPECT_NEAR(a.a, b.a, 1e-5f) << what;
}

// One fixture, a suite per part.
using RenderSprite = RenderFixture;
using RenderParticles = RenderFixture;
using RenderTrail = RenderFixture;
using RenderDrawList = RenderFixture;

inline Vec2 quadCenter(const DrawQuad& q) {
    return (q.pos[0] + q.pos[1] + q.pos[2] + q.pos[3]) * 0.25f;
}

}  // namespace
