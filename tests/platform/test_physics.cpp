// Bodies, colliders, strikes and triggers driven through the engine's frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60;

// Records every contact and trigger call its object receives.
class Probe : public Component {
  public:
    std::vector<Collision> hits;
    std::vector<std::string> triggers;  // "+name" on enter, "-name" on exit
    std::function<void(Probe&, const Collision&)> onHit;

    void onCollisionEnter(const Collision& c) override {
        hits.push_back(c);
        if (onHit) onHit(*this, c);
    }
    void onTriggerEnter(GameObject& other) override { triggers.push_back("+" + other.name); }
    void onTriggerExit(GameObject& other) override { triggers.push_back("-" + other.name); }
    std::vector<std::string> takeTriggers() { return std::exchange(triggers, {}); }
};

// Turns its object like a rotator turning its guards.
class Spin : public Component {
  public:
    float degreesPerSecond = 0;
    void update() override {
        gameObject().setLocalRotation(gameObject().localRotation() +
                                      degreesPerSecond * engine().time().deltaTime());
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    Engine e;
    Scene& scene() { return e.scene(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kFrame);
    }

    GameObject& ball(Vec2 at, float radius = 0.25f, bool held = false) {
        GameObject& o = scene().createObject("ball");
        o.setPosition(at);
        o.addComponent<RigidBody2D>().setKinematic(held);
        o.addComponent<CircleCollider2D>().radius = radius;
        o.addComponent<Probe>();
        return o;
    }
    // A body-less wall whose top is at y = 0.5 when placed at the origin.
    GameObject& wall(Vec2 at = {0, 0}) {
        GameObject& o = scene().createObject("wall");
        o.setPosition(at);
        o.addComponent<BoxCollider2D>().size = {10, 1};
        o.addComponent<Probe>();
        return o;
    }
    GameObject& ring(Vec2 at, float radius = 1) {
        GameObject& o = scene().createObject("ring");
        o.setPosition(at);
        auto& c = o.addComponent<CircleCollider2D>();
        c.radius = radius;
        c.setTrigger(true);
        o.addComponent<Probe>();
        return o;
    }
    static Probe& probe(GameObject& o) { return *o.getComponent<Probe>(); }
    static RigidBody2D& body(GameObject& o) { return *o.getComponent<RigidBody2D>(); }
};

}  // namespace

TEST_F(PhysicsTest, HeldBodyMovedAcrossBodylessTriggerEntersAndLeaves) {
    GameObject& b = ball({-3, 0}, 0.25f, /*held=*/true);
    GameObject& r = ring({0, 0}, 1);
    std::vector<float> enterX, exitX;
    for (int i = 0; i < 60; ++i) {
        b.setPosition(Vec2{-3 + 0.1f * static_cast<float>(i), 0});
        frames(1);
        for (const auto& t : probe(r).takeTriggers())
            (t == "+ball" ? enterX : exitX).push_back(b.position().x);
    }
    // Overlap begins at x = -1.25 and ends at x = 1.25 (radii summed).
    ASSERT_EQ(enterX.size(), 1u);
    ASSERT_EQ(exitX.size(), 1u);
    EXPECT_NEAR(enterX[0], -1.2f, 0.06f);
    EXPECT_NEAR(exitX[0], 1.3f, 0.06f);
    EXPECT_EQ(probe(b).triggers, (std::vector<std::string>{"+ring", "-ring"}));
    EXPECT_FLOAT_EQ(b.position().y, 0.0f);  // held: gravity does not move it
    EXPECT_TRUE(probe(b).hits.empty());
}

TEST_F(PhysicsTest, StrikeIsReportedOnceAtTheContactPoint) {
    struct Case {
        const char* name;
        std::function<GameObject&(Scene&)> make;
        float ballX;
    };
    // Each surface has its top at y = 0.5.
    const Case cases[] = {
        {"box",
         [](Scene& s) -> GameObject& {
             GameObject& o = s.createObject("wall");
             o.addComponent<BoxCollider2D>().size = {10, 1};
             return o;
         },
         2.0f},
        {"box turned",
         [](Scene& s) -> GameObject& {
             GameObject& o = s.createObject("wall");
             o.setLocalRotation(90);
             o.addComponent<BoxCollider2D>().size = {1, 10};
             return o;
         },
         -1.5f},
        // Two segments meeting right under the ball: one strike, not two.
        {"scaled edge, ball on a joint",
         [](Scene& s) -> GameObject& {
             GameObject& parent = s.createObject("parent");
             parent.setLocalScale({2, 2, 1});
             GameObject& o = s.createObject("wall", &parent);
             o.addComponent<EdgeCollider2D>().points = {{-2.5f, 0.25f}, {0, 0.25f}, {2.5f, 0.25f}};
             return o;
         },
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        GameObject& w = c.make(engine.scene());
        w.addComponent<Probe>();
        GameObject& b = engine.scene().createObject("ball");
        b.setPosition(Vec2{c.ballX, 3});
        b.addComponent<RigidBody2D>();
        b.addComponent<CircleCollider2D>().radius = 0.5f;
        b.addComponent<Probe>();
        for (int i = 0; i < 120; ++i) engine.frame(kFrame);

        ASSERT_EQ(probe(b).hits.size(), 1u);
        const Collision& hit = probe(b).hits[0];
        EXPECT_EQ(hit.other, &w);
        EXPECT_NEAR(hit.point.x, c.ballX, 0.03f);
        EXPECT_NEAR(hit.point.y, 0.5f, 0.03f);
        EXPECT_NEAR(hit.normal.y, -1.0f, 1e-3f);   // from the ball towards the wall
        EXPECT_LT(hit.relativeVelocity.y, -5.0f);  // falling onto it
        ASSERT_EQ(probe(w).hits.size(), 1u);
        EXPECT_EQ(probe(w).hits[0].other, &b);
        EXPECT_NEAR(probe(w).hits[0].normal.y, 1.0f, 1e-3f);
        EXPECT_NEAR(b.position().y, 1.0f, 0.03f);  // resting on it
    }
}

TEST_F(PhysicsTest, ZeroScaleColliderIsIgnoredAndRestored) {
    GameObject& w = wall();
    w.setLocalScale({1, 0, 1});
    GameObject& b = ball({0, 3}, 0.5f);
    frames(60);
    EXPECT_LT(b.position().y, -1.0f);  // fell through
    EXPECT_TRUE(probe(b).hits.empty());

    w.setLocalScale({1, 1, 1});
    b.setPosition(Vec2{0, 3});
    body(b).setVelocity({0, 0});
    frames(90);
    EXPECT_NEAR(b.position().y, 1.0f, 0.03f);
    EXPECT_EQ(probe(b).hits.size(), 1u);

    // A trigger shrunk to nothing while the ball is in it lets go, and takes it back later.
    GameObject& r = ring({5, 5});
    GameObject& held = ball({5, 5}, 0.25f, true);
    held.name = "held";
    frames(1);
    EXPECT_EQ(probe(r).takeTriggers(), std::vector<std::string>{"+held"});
    r.setLocalScale({0, 0, 1});
    frames(1);
    EXPECT_EQ(probe(r).takeTriggers(), std::vector<std::string>{"-held"});
    frames(5);
    EXPECT_TRUE(probe(r).triggers.empty());
    r.setLocalScale({1, 1, 1});
    frames(1);
    EXPECT_EQ(probe(r).takeTriggers(), std::vector<std::string>{"+held"});
}

TEST_F(PhysicsTest, TriggerSwitchedToSolidWhileOverlapping) {
    e.physics().setGravity({0, 0});
    GameObject& box = scene().createObject("box");
    auto& col = box.addComponent<BoxCollider2D>();
    col.size = {2, 2};
    col.setTrigger(true);
    box.addComponent<Probe>();
    GameObject& b = ball({0.7f, 0}, 0.25f);
    frames(2);
    EXPECT_EQ(probe(b).takeTriggers(), std::vector<std::string>{"+box"});
    EXPECT_FLOAT_EQ(b.position().x, 0.7f);  // a trigger does not push

    col.setTrigger(false);
    frames(1);
    EXPECT_EQ(probe(b).takeTriggers(), std::vector<std::string>{"-box"});
    EXPECT_EQ(probe(box).takeTriggers(), (std::vector<std::string>{"+ball", "-ball"}));
    frames(60);
    EXPECT_GT(b.position().x, 1.2f);  // pushed out through the nearest side
    EXPECT_EQ(probe(b).hits.size(), 1u);

    // And back: resting against it when it turns into a trigger counts as entering.
    col.setTrigger(true);
    frames(1);
    EXPECT_EQ(probe(b).takeTriggers(), std::vector<std::string>{"+box"});
}

TEST_F(PhysicsTest, NothingMovesAtTimeScaleZero) {
    GameObject& b = ball({0, 10});
    body(b).setVelocity({3, 0});
    frames(10);
    Vec3 at = b.position();
    Vec2 v = body(b).velocity();
    e.time().setTimeScale(0);
    frames(30);
    EXPECT_EQ(b.position(), at);
    EXPECT_EQ(body(b).velocity(), v);
    e.time().setTimeScale(1);
    frames(1);
    EXPECT_GT(b.position().x, at.x);
    EXPECT_LT(b.position().y, at.y);
}

TEST_F(PhysicsTest, FastBallStaysInsideThinRotatingEdgeRing) {
    e.physics().setGravity({0, 0});
    // A guard ring (a 24-gon of thin segments) on a child of a fast rotator, its centre on the
    // rotator's: the guard's own origin sweeps a circle as it turns.
    GameObject& rotator = scene().createObject("rotator");
    rotator.setPosition(Vec2{1, 2});
    rotator.addComponent<Spin>().degreesPerSecond = 720;
    GameObject& guard = scene().createObject("guard", &rotator);
    guard.setLocalPosition({0.5f, 0, 0});
    auto& edge = guard.addComponent<EdgeCollider2D>();
    const int sides = 24;
    for (int i = 0; i <= sides; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / sides;
        edge.points.push_back({3 * std::cos(a) - 0.5f, 3 * std::sin(a)});
    }
    GameObject& b = ball({1, 2}, 0.15f);
    b.getComponent<CircleCollider2D>()->bounciness = 1;
    body(b).setVelocity({140, 37});
    float farthest = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        farthest = std::max(farthest, Vec2::distance(b.position(), Vec2{1, 2}));
    }
    EXPECT_LT(farthest, 3.0f);
    EXPECT_GT(probe(b).hits.size(), 10u);
}

TEST_F(PhysicsTest, CollidersOfInactiveObjectsDoNotAct) {
    GameObject& w = wall();
    w.setActive(false);
    GameObject& r = ring({5, 5});
    r.setActive(false);
    GameObject& held = ball({5, 5}, 0.25f, true);
    held.name = "held";
    GameObject& b = ball({0, 3}, 0.5f);
    frames(60);
    EXPECT_LT(b.position().y, -1.0f);
    EXPECT_TRUE(probe(b).hits.empty());
    EXPECT_TRUE(probe(held).triggers.empty());

    r.setActive(true);
    frames(1);
    EXPECT_EQ(probe(held).takeTriggers(), std::vector<std::string>{"+ring"});
    // Leaving is reported at once to the side still there, not to the one going away.
    r.setActive(false);
    EXPECT_EQ(probe(held).takeTriggers(), std::vector<std::string>{"-ring"});
    EXPECT_EQ(probe(r).takeTriggers(), std::vector<std::string>{"+held"});
    // A body on an inactive object is not moved either.
    GameObject& parked = ball({-5, 5});
    parked.setActive(false);
    frames(30);
    EXPECT_EQ(parked.position(), Vec3(-5, 5, 0));
}

TEST_F(PhysicsTest, BodylessColliderMovedByCodePushesAtItsOwnSpeed) {
    e.physics().setGravity({0, 0});
    GameObject& paddle = wall({0, 0});
    GameObject& b = ball({0, 1.5f}, 0.5f);
    const float speed = 3;
    for (int i = 0; i < 60; ++i) {
        paddle.setPosition(paddle.position() + Vec3(0, speed * kFrame, 0));
        frames(1);
    }
    ASSERT_EQ(probe(b).hits.size(), 1u);
    EXPECT_NEAR(body(b).velocity().y, speed, 0.2f);
    EXPECT_NEAR(probe(b).hits[0].relativeVelocity.y, -speed, 0.2f);  // the paddle closing in
    EXPECT_GE(b.position().y - paddle.position().y, 0.98f);          // not sunk into it
}

TEST_F(PhysicsTest, BodyFollowsCodeAndHonoursMass) {
    e.physics().setGravity({0, 0});
    GameObject& b = ball({0, 0}, 3.0f);  // large collider: mass must not depend on it
    RigidBody2D& rb = body(b);
    rb.mass = 4;
    frames(1);
    rb.addImpulse({2, 0});
    EXPECT_FLOAT_EQ(rb.velocity().x, 0.5f);

    // Moved by code while simulated: teleports and keeps its velocity.
    b.setPosition(Vec2{10, 10});
    frames(60);
    EXPECT_NEAR(b.position().x, 10.5f, 1e-3f);
    EXPECT_NEAR(b.position().y, 10.0f, 1e-3f);

    rb.setKinematic(true);  // held: stops and ignores impulses
    rb.addImpulse({2, 0});
    EXPECT_EQ(rb.velocity(), Vec2(0, 0));
    frames(10);
    EXPECT_NEAR(b.position().x, 10.5f, 1e-3f);
}

TEST_F(PhysicsTest, DestroyingFromCallbacksAndTemplatesAreSafe) {
    // Copies of a template each get their own body.
    Template t = scene().createTemplate("ballTemplate");
    t.root()->addComponent<RigidBody2D>();
    t.root()->addComponent<CircleCollider2D>().radius = 0.5f;
    t.root()->addComponent<Probe>();
    GameObject& w = wall();
    frames(1);
    size_t bodies = e.physics().bodyCount();
    GameObject& a = scene().instantiate(t);
    a.setPosition(Vec2{-2, 3});
    GameObject& c = scene().instantiate(t);
    c.setPosition(Vec2{2, 5});
    EXPECT_EQ(e.physics().bodyCount(), bodies + 2);

    // The wall destroys whatever hits it; the first ball destroys the wall as well.
    probe(w).onHit = [](Probe& p, const Collision& hit) { p.scene().destroy(*hit.other); };
    int strikesOfA = 0;
    probe(a).onHit = [&](Probe& p, const Collision& hit) {
        ++strikesOfA;
        p.scene().destroy(*hit.other);
    };
    frames(120);
    EXPECT_EQ(strikesOfA, 1);
    EXPECT_TRUE(probe(c).hits.empty());  // the wall was gone before it arrived
    EXPECT_EQ(scene().find("wall"), nullptr);
    EXPECT_EQ(e.physics().bodyCount(), 1u);  // only the second ball is left
    EXPECT_LT(c.position().y, -2.0f);

    // A trigger destroyed around a held ball: the ball hears it leave, at the end of the frame.
    GameObject& r = ring({20, 0});
    GameObject& held = ball({20, 0}, 0.25f, true);
    frames(1);
    EXPECT_EQ(probe(held).takeTriggers(), std::vector<std::string>{"+ring"});
    scene().destroy(r);
    frames(1);
    EXPECT_EQ(probe(held).takeTriggers(), std::vector<std::string>{"-ring"});

    // Torn down with an overlap still going: no hooks, nothing left behind.
    ring({20, 0});
    frames(1);
    EXPECT_EQ(probe(held).takeTriggers(), std::vector<std::string>{"+ring"});
}

// Box2D cannot make a polygon with a side shorter than its linear slop (it aborts). A catcher
// strip on a very narrow screen, or a sliver of a barrier, is made that wide instead, and still
// catches what falls on it.
TEST_F(PhysicsTest, BoxesThinnerThanThePhysicsAllowAreMadeJustWideEnough) {
    std::vector<std::string> warnings;
    e.log().setSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    struct Case {
        Vec2 size, scale;
    };
    const Case cases[] = {
        {{1, 0.5f}, {0.0022f, 1}},  // the catcher's box on a 1x4500 screen
        {{0.001f, 0.5f}, {1, 1}},
        {{0.5f, 0.0001f}, {1, 1}},
        {{1, 1}, {1e-5f, 1e-5f}},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.x);
        GameObject& strip = scene().createObject("strip");
        strip.setPosition(Vec2{x, 0});
        strip.setLocalScale({c.scale.x, c.scale.y, 1});
        auto& box = strip.addComponent<BoxCollider2D>();
        box.size = c.size;
        box.setTrigger(true);
        strip.addComponent<Probe>();
        GameObject& b = ball({x, 2}, 0.2f);
        frames(90);
        auto triggers = probe(strip).takeTriggers();
        ASSERT_FALSE(triggers.empty());
        EXPECT_EQ(triggers[0], "+ball");
        scene().destroy(b);
        x += 10;
    }
    ASSERT_EQ(warnings.size(), std::size(cases));  // once for each box
    EXPECT_NE(warnings[0].find("BoxCollider2D on strip: "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("thinner than the physics allows"), std::string::npos)
        << warnings[0];
}

TEST(Physics, NoStepsWhileTheTimeScaleIsZero) {
    struct Counter : Component {
        int n = 0;
        void fixedUpdate() override { ++n; }
    };
    Engine e;
    auto& c = e.scene().createObject("c").addComponent<Counter>();
    e.frame(1.0f / 60);
    EXPECT_EQ(c.n, 2);  // 1/120 s steps
    e.time().setTimeScale(0);
    for (int i = 0; i < 10; ++i) e.frame(1.0f / 60);
    EXPECT_EQ(c.n, 2);
    EXPECT_EQ(e.time().deltaTime(), 0.0f);
    EXPECT_GT(e.time().unscaledDeltaTime(), 0.0f);
}

// Two worlds made and stepped alike hash alike; one unit in the last place of one body's
// starting height, or of a velocity, changes the hash, and so does a step more. (In flight:
// bodies come to rest on a wall alike from nearly alike starts.)
TEST(PhysicsStateHash, SameWorldsAlikeAndOneUlpApart) {
    auto run = [](float startY, float vx, int frames) {
        Engine e;
        GameObject& w = e.scene().createObject("wall");
        w.addComponent<BoxCollider2D>().size = {10, 1};
        for (int i = 0; i < 3; ++i) {
            GameObject& o = e.scene().createObject("ball");
            o.setPosition(Vec2{-1.0f + static_cast<float>(i), i == 1 ? startY : 3.0f});
            o.addComponent<RigidBody2D>().setVelocity({i == 2 ? vx : 0.5f, 0});
            o.addComponent<CircleCollider2D>().radius = 0.25f;
        }
        for (int i = 0; i < frames; ++i) e.frame(kFrame);
        StateHash h;
        e.physics().hashState(h);
        return h.value();
    };
    const uint64_t base = run(2.0f, 1.0f, 20);
    EXPECT_EQ(run(2.0f, 1.0f, 20), base);
    EXPECT_NE(run(std::nextafter(2.0f, 3.0f), 1.0f, 20), base);
    EXPECT_NE(run(2.0f, std::nextafter(1.0f, 0.0f), 20), base);
    EXPECT_NE(run(2.0f, 1.0f, 21), base);
}

TEST(PhysicsStateHash, IsFnv1aOverLittleEndianBytes) {
    StateHash h;
    EXPECT_EQ(h.value(), 14695981039346656037ull);
    h.add(1.0f);  // 0x3f800000: bytes 00 00 80 3f
    uint64_t want = 14695981039346656037ull;
    for (uint8_t b : {0x00, 0x00, 0x80, 0x3f}) want = (want ^ b) * 1099511628211ull;
    EXPECT_EQ(h.value(), want);
}
