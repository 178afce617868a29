// Gradients, particle systems and trails, driven through a real engine.
#include <gtest/gtest.h>

#include "platform/render_fixture.h"

// ---------------- gradients ----------------

TEST(RenderGradient, FixedModeStepsToTheFirstKeyAtOrAfterT) {
    const Color ball{1, 0.5f, 0, 1}, guard{0, 0.2f, 1, 1};
    // The ball's burst: its own colour up to 0.2, the guard's after.
    Gradient g({{ball, 0.2f}, {guard, 1.0f}}, {{1, 1.0f}}, GradientMode::Fixed);
    // A key's own time still belongs to that key: 0.2 gives the first colour and 0.2001 the
    // second. Times outside 0 to 1 take the nearest end's colour.
    const struct {
        float t;
        Color expected;
    } cases[] = {{-0.5f, ball},    {0, ball},     {0.1f, ball},  {0.2f, ball},
                 {0.2001f, guard}, {0.5f, guard}, {1.0f, guard}, {1.5f, guard}};
    for (const auto& c : cases) {
        Color got = g.evaluate(c.t);
        expectColor(got, c.expected, ("t = " + std::to_string(c.t)).c_str());
    }
}

TEST(RenderGradient, BlendModeInterpolatesColourAndAlphaSeparately) {
    // Sorted by time, the colour runs from red at 0 to blue at 1, while alpha runs from 0 at 0 to
    // 1 at 0.5.
    Gradient g({{{0, 0, 1, 1}, 1.0f}, {{1, 0, 0, 1}, 0.0f}},  // given out of order
               {{0, 0}, {1, 0.5f}});
    expectColor(g.evaluate(-1), {1, 0, 0, 0}, "before the first key");
    // A quarter of the way along the colour keys gives 0.75 red and 0.25 blue, but 0.25 is halfway
    // to the last alpha key, so alpha is 0.5.
    expectColor(g.evaluate(0.25f), {0.75f, 0, 0.25f, 0.5f}, "between keys");
    expectColor(g.evaluate(0.75f), {0.25f, 0, 0.75f, 1}, "after the last alpha key");
    expectColor(Gradient{}.evaluate(0.3f), Color::white(), "no keys");
}

TEST(RenderGradient, RejectsBadKeysAndKeepsTheOldOnes) {
    Gradient g({{{1, 0, 0, 1}, 0}}, {{0.5f, 0}});
    // Nine colour keys are too many for a gradient, so the whole edit is refused.
    std::vector<GradientColorKey> nine(9);
    EXPECT_THROW(g.setKeys(nine, {}), std::invalid_argument);
    // The time is the NaN here. It compares false with everything, so it could not be put in order
    // among other keys.
    GradientAlphaKey nan{1, std::nanf("")};
    EXPECT_THROW(g.setKeys({}, {&nan, 1}), std::invalid_argument);
    expectColor(g.evaluate(0.7f), {1, 0, 0, 0.5f}, "unchanged after a refused edit");
}

// ---------------- particles ----------------

TEST_F(RenderParticles, BurstEmitsItsCountAndParticlesDieAfterTheirLifetime) {
    // Lifetimes are drawn between 0.4 and 0.5 seconds, so the checks sit on either side of that
    // range. Frames last 1/60 of a second: 21 of them make 0.35 seconds and 34 make 0.57.
    auto& ps = object("burst").addComponent<ParticleSystem>();
    ps.looping = false;
    ps.duration = 1;
    ps.rateOverTime = 0;
    ps.bursts = {{0, 30}};
    ps.startLifetime = {0.4f, 0.5f};
    frames(1);
    EXPECT_EQ(ps.particleCount(), 30);
    EXPECT_TRUE(ps.isPlaying());
    frames(20);  // 0.35 s: all still alive
    EXPECT_EQ(ps.particleCount(), 30);
    frames(13);  // 0.57 s: all gone
    EXPECT_EQ(ps.particleCount(), 0);
    frames(90);  // past the cycle: a one-shot does not fire again
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());

    auto& loop = object("loop").addComponent<ParticleSystem>();
    loop.duration = 0.5f;
    loop.rateOverTime = 0;
    // With so long a lifetime nothing dies during the test, so the count is the total emitted:
    // three bursts of 5 make 15.
    loop.startLifetime = 100;
    loop.bursts = {{0.1f, 5}};
    frames(72);  // 1.2 s: bursts at 0.1, 0.6 and 1.1
    EXPECT_EQ(loop.particleCount(), 15);
}

TEST_F(RenderParticles, RateStopClearAndPoolLimit) {
    auto& ps = object("stream").addComponent<ParticleSystem>();
    ps.rateOverTime = 30;
    ps.startLifetime = 100;
    ps.maxParticles = 40;
    frames(60);
    // Thirty a second for 60 frames is 30, give or take one for rounding in the summed frame
    // times.
    EXPECT_NEAR(ps.particleCount(), 30, 1);
    // Kept to show later that a full pool has not moved to new storage.
    const ParticleSystem::Particle* pool = &ps.particle(0);

    ps.stop();
    int before = ps.particleCount();
    frames(30);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), before);  // no new ones; the live ones carry on

    ps.play();
    // Another second would bring the total to about 60, well over the limit of 40.
    frames(60);
    EXPECT_EQ(ps.particleCount(), 40);  // the pool is full, not grown
    ps.emit(10);
    EXPECT_EQ(ps.particleCount(), 40);
    EXPECT_EQ(&ps.particle(0), pool);

    ps.clear();
    EXPECT_EQ(ps.particleCount(), 0);
    // Clearing removes the particles but, unlike stop, leaves the system playing.
    EXPECT_TRUE(ps.isPlaying());
}

TEST_F(RenderParticles, ShapeScaleWidensTheEmissionArea) {
    GameObject& o = object("emitter", {2, 1});
    auto& ps = quietEmitter(o);
    ps.radius = 1;
    ps.simulationSpace = SimulationSpace::World;
    frames(1);
    for (Vec3 scale : {Vec3{1, 1, 1}, Vec3{3, 1, 1}}) {
        // Particles emitted under the previous scale must go first, or they would be measured
        // against the new one.
        ps.clear();
        ps.shapeScale = scale;
        ps.emit(400);
        float widest = 0;
        for (int i = 0; i < ps.particleCount(); ++i) {
            // World space positions include the emitter's own place, so it is taken off before
            // measuring.
            Vec2 p = ps.particlePosition(i) - Vec2{2, 1};
            // Dividing by the scale turns the stretched ellipse back into the unit circle, where
            // one test fits both scales. The limit just above 1 allows for float rounding.
            float ex = p.x / scale.x, ey = p.y / scale.y;
            EXPECT_LE(ex * ex + ey * ey, 1.0001f)
                << "outside the scaled disc at x scale " << scale.x;
            widest = std::max(widest, std::fabs(p.x));
        }
        // At an x scale of 3 some particle must lie more than 2.4 from the centre; without this
        // check, an emitter that ignored the scale would pass.
        EXPECT_GT(widest, 0.8f * scale.x) << "the area does not reach its scaled edge";
    }
}

TEST_F(RenderParticles, WorldSpaceStaysBehindLocalSpaceFollows) {
    GameObject& w = object("world");
    GameObject& l = object("local");
    auto& world = quietEmitter(w);
    auto& local = quietEmitter(l);
    world.simulationSpace = SimulationSpace::World;
    // With no radius every particle starts exactly at the emitter, so the expected positions are
    // exact.
    world.radius = local.radius = 0;
    frames(1);
    world.emit(5);
    local.emit(5);
    // The emitters move only after emitting, so any difference between the two systems comes from
    // the space they simulate in.
    w.setLocalPosition({3, 0, 0});
    l.setLocalPosition({3, 0, 0});
    frames(1);
    for (int i = 0; i < 5; ++i) {
        expectNear(world.particlePosition(i), {0, 0}, "world space");
        expectNear(local.particlePosition(i), {3, 0}, "local space");
    }
}

TEST_F(RenderParticles, GravityAndOverLifetimeSettings) {
    GameObject& o = object("fall");
    auto& ps = quietEmitter(o);
    ps.radius = 0;
    ps.simulationSpace = SimulationSpace::World;
    ps.startLifetime = 1;
    ps.gravityModifier = 1;
    ps.sizeOverLifetimeStart = 1;
    ps.sizeOverLifetimeEnd = 0;
    // There are no colour keys, so the colour over lifetime is white and leaves the red start
    // colour alone; only alpha fades, from 1 to 0.
    ps.colorOverLifetime = Gradient({}, {{1, 0}, {0, 1}});
    ps.setStartColor({1, 0, 0, 1});
    frames(1);
    ps.emit(1);
    frames(30);  // half a second of falling
    // Half of 9.81 times 0.5 squared is a fall of about 1.23. The tolerance covers the error of
    // moving in steps of one frame.
    EXPECT_NEAR(ps.particlePosition(0).y, -0.5f * 9.81f * 0.25f, 0.1f);
    std::vector<DrawQuad> quads;
    uint32_t seq = 0;
    ps.appendQuads(quads, seq);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].color.a, 0.5f, 0.02f);
    EXPECT_NEAR(quads[0].pos[1].x - quads[0].pos[0].x, 0.5f, 0.02f);  // half the start size
    EXPECT_EQ(quads[0].color.r, 1);
}

TEST_F(RenderParticles, StartColourFromFixedGradientTakesOnlyItsKeys) {
    const Color ball{1, 0.5f, 0, 1}, guard{0, 0.2f, 1, 1};
    auto& ps = quietEmitter(object("burst"));
    ps.setStartColorRandomFromGradient(
        Gradient({{ball, 0.2f}, {guard, 1.0f}}, {{1, 1.0f}}, GradientMode::Fixed));
    frames(1);
    ps.emit(200);
    int balls = 0, guards = 0;
    // Comparing colours exactly works because a fixed gradient never blends its keys. If the two
    // counts add up to 200, no third colour appeared.
    for (int i = 0; i < ps.particleCount(); ++i) {
        Color c = ps.particle(i).color;
        balls += c == ball;
        guards += c == guard;
    }
    EXPECT_EQ(balls + guards, 200);
    // The first key covers 0 to 0.2, so about 40 of 200 are expected, and about 160 for the other.
    // The bounds are loose because the draw is random.
    EXPECT_GT(balls, 15);  // about a fifth
    EXPECT_GT(guards, 120);
}

TEST_F(RenderParticles, CopyTakesSettingsNotParticles) {
    auto& ps = quietEmitter(object("a"));
    ps.maxParticles = 64;
    ps.bursts = {{0.5f, 7}};
    frames(1);
    ps.emit(20);
    // Passing the first system as the argument builds the new one as its copy.
    auto& copy = object("b").addComponent<ParticleSystem>(ps);
    EXPECT_EQ(copy.particleCount(), 0);
    EXPECT_EQ(copy.maxParticles, 64);
    ASSERT_EQ(copy.bursts.size(), 1u);
    EXPECT_EQ(copy.bursts[0].count, 7);
    frames(1);
    EXPECT_EQ(copy.capacity(), 64);
    // The original keeps its own 20 particles, so the copy has not taken them over.
    EXPECT_EQ(ps.particleCount(), 20);
}

TEST_F(RenderParticles, OversizedPoolIsCappedWithAWarningNamingTheObject) {
    std::vector<std::string> warnings;
    // The sink is set before the frame in which the limit is applied, so the warning is caught.
    engine.log().setSink([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Warning) warnings.emplace_back(m);
    });
    auto& ps = object("confetti").addComponent<ParticleSystem>();
    ps.maxParticles = 50'000'000;
    frames(1);
    EXPECT_EQ(ps.capacity(), 65536);
    // Exactly one warning is expected for the one system.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "ParticleSystem on confetti: maxParticles is 50000000; using 65536");
}

// ---------------- trails ----------------

TEST_F(RenderTrail, RecordsMovementAndFades) {
    GameObject& ball = object("ball");
    auto& trail = ball.addComponent<TrailRenderer>();
    trail.time = 0.5f;
    // One step of 0.05 is too short to add a point and two are enough, so half a second, or 30
    // frames, leaves about 15 points.
    trail.minVertexDistance = 0.09f;  // steps of 0.05 land just under 0.1
    trail.startWidth = 0.2f;
    trail.endWidth = 0;
    trail.startColor = {1, 0, 0, 1};
    trail.endColor = {1, 0, 0, 0};
    trail.capacity = 16;
    for (int i = 0; i < 60; ++i) {  // 3 units a second
        ball.setLocalPosition({-2.0f + 0.05f * static_cast<float>(i), 0, 0});
        frames(1);
    }
    // Half a second of points, one every other frame, capped by the ring.
    EXPECT_GE(trail.pointCount(), 14);
    EXPECT_LE(trail.pointCount(), 16);
    // Points run from oldest to newest, so x must rise strictly along a trail that moves right.
    for (int i = 1; i < trail.pointCount(); ++i)
        EXPECT_GT(trail.point(i).position.x, trail.point(i - 1).position.x);

    DrawList list;
    buildWorldDrawList(engine.scene(), *camera, list);
    // Reading the first or last quad of an empty list would be undefined, so the test stops here
    // if nothing was drawn.
    ASSERT_FALSE(list.world.empty());
    const DrawQuad& newest = list.world.back();
    EXPECT_NEAR(newest.pos[2].y - newest.pos[1].y, 0.2f, 0.02f);  // full width at the ball
    EXPECT_GT(newest.color.a, list.world.front().color.a);        // fading towards the tail

    // Forty frames are 0.67 seconds, longer than the trail's 0.5, so even the newest point has
    // expired.
    frames(40);  // the ball stands still: the trail shrinks away
    buildWorldDrawList(engine.scene(), *camera, list);
    EXPECT_TRUE(list.world.empty());
}
