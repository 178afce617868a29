// Rings: show and hide, placement room, glide, barrier geometry and pulse, guards, dotted path.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "game/level/LevelDesigner.h"
#include "game/play/CameraManeger.h"
#include "game/targets/Barrier.h"
#include "game/targets/DottedLine.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

using namespace platform;

namespace {

// The two ends of the raw 32-bit range. A draw of kLow lands on the lower end of the range being
// drawn from, kHigh on the upper end.
constexpr uint32_t kLow = 0, kHigh = 0xFFFFFFFFu;
// Cuts the raw range into n equal slots and returns the middle of slot k, so rounding at a slot's
// edge cannot tip the choice. rawFor(1, 2) is 2^31 + 2^30 = 0xC0000000, the middle of the upper
// half. k must stay below n, or the cast to 32 bits wraps around.
uint32_t rawFor(int k, int n) {
    return static_cast<uint32_t>((static_cast<uint64_t>(k) << 32) / static_cast<uint64_t>(n) +
                                 (1ull << 32) / static_cast<uint64_t>(n) / 2);
}

// Hands out the scripted raw values in order, so the script has to list draws in the order the
// game makes them. Once it is empty each further draw gives after, so a draw too many does not
// fail by itself but takes the lower end.
struct Scripted : RandomSource {
    std::deque<uint32_t> script;
    uint32_t after = kLow;
    uint32_t next() override {
        if (script.empty()) return after;
        uint32_t v = script.front();
        script.pop_front();
        return v;
    }
};

// The barrier's draws as the level designer makes them, from a step of one size and the
// options fixed: the size's index (always 0), then the height.
Step barrierStep(float size, float minHeight, float maxHeight, bool canMove, float pulse) {
    Step s;
    s.probabilityOfBarrierExistence = Probability::always;
    // With one size in the list each index draw picks it, but the draw still uses up one value of
    // the script.
    s.barrierSizes = {size};
    s.minHeightBarrier = minHeight;
    s.maxHeightBarrier = maxHeight;
    s.ProbabilityOfCanMoveBarrier = canMove ? Probability::always : Probability::never;
    // A pulse of 0 stands for no pulsing; another value both switches it on and becomes the
    // scaling value.
    s.probabilityOfCanScaleBarrier = pulse != 0 ? Probability::always : Probability::never;
    s.scalingValue = pulse;
    return s;
}

// Keeps the names of animator triggers in the order they were sent and drops the other trace
// events.
struct Trace : Recorder {
    std::vector<std::string> triggers;
    void record(const TraceEvent& e) override {
        if (e.kind == TraceEvent::Kind::Trigger) triggers.push_back(e.name);
    }
};

Sprite sprite(float w, float h) {
    Sprite s;
    s.sizePixels = {w, h};
    return s;
}

// W = (2.5, 5), D = 2; the station (2 units tall) rests at the origin at full size; guards are
// 1 x 0.5; the barrier template is 2 x 0.4 at scale (1, 1.5), so Hb = 0.6 x the size factor.
struct Rings {
    // The sprites, the draw source and the trace are declared above the engine because scene
    // objects and services keep their addresses. Members are destroyed in reverse order, so these
    // outlive the engine.
    Sprite ringSprite = sprite(200, 200);
    Sprite guardSprite = sprite(100, 50);
    Sprite barrierSprite = sprite(200, 40);
    Scripted source;
    Trace trace;
    Engine e{services()};
    std::vector<std::string> infos;
    LevelDesigner* level = nullptr;
    DottedLine* dots = nullptr;
    Template ring;
    GameObject* station = nullptr;
    GameObject* target = nullptr;
    Target* t = nullptr;

    // Runs while e is being initialised, so it may only touch members declared above e, here
    // trace.
    EngineServices services() {
        EngineServices s;
        s.recorder = &trace;
        return s;
    }

    Rings() {
        // A 500 x 1000 screen has an aspect of 0.5, so the orthographic size of 5 gives half
        // extents of 2.5 x 5, the same W that the level is given by hand below.
        e.setScreenSize({500, 1000});
        e.log().setSink([&](LogLevel l, std::string_view m) {
            if (l == LogLevel::Info) infos.emplace_back(m);
        });
        Scene& s = e.scene();
        GameObject& cam = s.createObject("Main Camera");
        cam.addComponent<Camera>().orthographicSize = 5;
        cam.addComponent<CameraManeger>().distanceOfStationWithCamera = 2;
        // Only its measures are used: keep it asleep.
        GameObject& levelObj = s.createObject("Level");
        levelObj.setActive(false);
        level = &levelObj.addComponent<LevelDesigner>();
        // The sleeping level does not work out its measures or register itself here, so both are
        // set by hand. The instance pointer is static and has to be cleared again when the fixture
        // ends.
        level->screenToWorldSize = {2.5f, 5};
        LevelDesigner::Instance = level;
        dots = &s.createObject("Dotted line").addComponent<DottedLine>();
        dots->_distance = 0.5f;

        Template barrier = s.createTemplate("Barrier");
        // The sprite is 2 x 0.4 units, so this scale draws it 2 x 0.6. A size factor of 0.5 then
        // gives 1 x 0.3, the height the placement sums use.
        barrier.root()->setLocalScale({1, 1.5f, 1});
        barrier.root()->addComponent<SpriteRenderer>(&barrierSprite);
        barrier.root()->addComponent<Barrier>()._scalingSpeed = 1;

        ring = s.createTemplate("Ring");
        ring.root()->addComponent<SpriteRenderer>(&ringSprite);
        ring.root()->addComponent<CircleCollider2D>().setTrigger(true);
        Target& rt = ring.root()->addComponent<Target>();
        rt.setObstacleTemplate(Barrier::kind, barrier);
        const char* names[3] = {"Rotator90", "Rotator120", "Rotator180"};
        const int counts[3] = {4, 3, 2};
        // Addresses of the three template fields, so that one loop can build each rotator and
        // store it in its field. The arrays run in parallel: the angle in the name times the guard
        // count gives 360.
        GameObject** slots[3] = {&rt._rotator90, &rt._rotator120, &rt._rotator180};
        for (int r = 0; r < 3; ++r) {
            GameObject& rot = s.createObject(names[r], ring.root());
            // Rotators start switched off; SetGuards turns on the one that fits the guard count.
            rot.setActive(false);
            rot.addComponent<Rotator>();
            rot.addComponent<Animator>();
            for (int g = 0; g < counts[r]; ++g) {
                GameObject& guard = s.createObject("Guard " + std::to_string(g), &rot);
                guard.setTag(LevelDesigner::GUARD_TAG);
                guard.addComponent<SpriteRenderer>(&guardSprite);
                guard.addComponent<EdgeCollider2D>();
            }
            *slots[r] = &rot;
        }
        e.frame(1 / 60.f);
        station = &s.instantiate(ring);
        target = &s.instantiate(ring);
        t = target->getComponent<Target>();
        // Swapped in last, so that nothing drawn during the set-up can use up a test's script.
        // Without a script each draw is then kLow.
        e.random().setSource(&source);
    }
    // The static pointer would otherwise still point at this engine's level after the engine is
    // gone.
    ~Rings() { LevelDesigner::Instance = nullptr; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1 / 60.f);
    }
    bool areaOn(GameObject* o) { return o->getComponent<CircleCollider2D>()->enabled; }
    // Counts the dots still in use. A dot marked as destroyed can stay in the child list until a
    // frame has passed, so the plain child count would be too high.
    size_t liveDots() {
        size_t n = 0;
        for (GameObject* c : dots->gameObject().children()) n += !c->isDestroyed();
        return n;
    }
};

// Tests the cross product of t - s and p - s, which is the distance from the line times the length
// of s to t. The tolerance therefore applies to that product, and points beyond either end also
// pass.
bool onLine(Vec2 s, Vec2 t, Vec2 p) {
    // p on the straight line through s and t.
    return std::fabs((t.x - s.x) * (p.y - s.y) - (t.y - s.y) * (p.x - s.x)) < 1e-3f;
}

}  // namespace

// ---------------- show and hide ----------------

TEST(TargetShowHide, FlagsRaiseAnimationsThatNeverCancelEachOther) {
    Rings w;
    GameObject* r = w.target;

    // Already there: nothing, not even the trigger area.
    r->getComponent<CircleCollider2D>()->enabled = false;
    // The collider is first put in the state opposite to what the call would set, so an early
    // return shows up as an unchanged collider. The same trick is used for Hide below.
    w.t->Show();
    EXPECT_FALSE(w.t->_canShow);
    EXPECT_FALSE(w.areaOn(r));
    r->setLocalScale({0, 0, 0});
    r->getComponent<CircleCollider2D>()->enabled = true;
    w.t->Hide();
    EXPECT_FALSE(w.t->_canHide);
    EXPECT_TRUE(w.areaOn(r));

    // Grow: about 0.1 s at speed 10, then exactly the full scale.
    w.t->Show();
    // Three frames are 0.05 s, about half of the growth, so the scale must lie strictly between 0
    // and 1.
    w.frames(3);
    EXPECT_GT(r->localScale().x, 0);
    EXPECT_LT(r->localScale().x, 1);
    // A hide meanwhile waits for the growth to finish.
    w.t->Hide();
    // Hide switches the trigger area off at once; only the shrinking waits for its turn.
    EXPECT_FALSE(w.areaOn(r));
    float peak = 0;
    // Thirty frames are 0.5 s, enough for the rest of the growth and the whole shrink. A peak of
    // exactly 1 proves that the growth was finished first and did not overshoot.
    for (int i = 0; i < 30; ++i) {
        w.frames(1);
        peak = std::max(peak, r->localScale().x);
    }
    EXPECT_EQ(peak, 1);
    EXPECT_EQ(r->localScale(), Vec3(0, 0, 0));
    EXPECT_FALSE(w.t->_canShow);
    EXPECT_FALSE(w.t->_canHide);

    // A show during a hide grows back first; the pending hide then runs, area left on.
    r->setLocalScale({1, 1, 1});
    w.t->Hide();
    w.frames(3);
    w.t->Show();
    // Measured from after the show, when the ring has already shrunk for three frames, so reaching
    // 1 again means it really grew back.
    peak = 0;
    for (int i = 0; i < 30; ++i) {
        w.frames(1);
        peak = std::max(peak, r->localScale().x);
    }
    EXPECT_EQ(peak, 1);
    EXPECT_EQ(r->localScale(), Vec3(0, 0, 0));
    // The area follows the last call, not the last animation: Show switched it on, and the pending
    // shrink leaves it on although the ring ends at scale 0.
    EXPECT_TRUE(w.areaOn(r));
}

// ---------------- placement ----------------

TEST(TargetPlacement, RoomAboveTheStationAndAcrossTheView) {
    Rings w;
    // Placement needs the guard size, which SetGuards measures, so it has to come first. The 100 x
    // 50 pixel sprite gives 1 x 0.5 units.
    w.t->SetGuards(GuardType::_2Guard);
    EXPECT_EQ(w.t->_guardSize, Vec2(1, 0.5f));
    struct Case {
        float stationX, minD, maxD;
        // The raw draws in the order SetPosition makes them: f picks the share of the free height
        // between minD and maxD, x the place across. In the first three cases both limits are 0,
        // so f cannot matter.
        uint32_t f, x;
        Vec2 expected;
    };
    // Rx = 2*2.5 - 1 - 1 = 3; Ry = 5 + 2 - 0.5 - 1 - 2 = 3.5.
    const Case cases[] = {
        {0, 0, 0, kHigh, kLow, {-1.5f, 2.25f}},   // guards' lower edge 1 above the station top
        {-2, 0, 0, kHigh, kHigh, {1.5f, 2.25f}},  // x never follows the station
        {2, 0, 0, kHigh, kLow, {-1.5f, 2.25f}},
        {0, 0, 1, kHigh, kLow, {-1.5f, 5.75f}},  // guards' top 1 below the view's top
        {0, 0.5f, 1, kLow, kHigh, {1.5f, 4.0f}},
    };
    // The lowest centre is station top 1 + gap 1 + half a guard 0.25 = 2.25. A share of 1 adds the
    // whole room, 2.25 + 3.5 = 5.75, and a share of 0.5 gives 2.25 + 1.75 = 4.
    for (const Case& c : cases) {
        w.station->setPosition({c.stationX, 0, 0});
        w.source.script = {c.f, c.x};
        w.t->SetPosition(*w.station, c.minD, c.maxD);
        // Compared exactly: kLow and kHigh have to land on the very ends of the range, -1.5 and
        // 1.5, half of the room 3 to either side.
        EXPECT_EQ(w.target->position().xy(), c.expected) << c.stationX << " " << c.maxD;
        EXPECT_FLOAT_EQ(w.t->_spaceOfSetPosition.x, 3);
    }
    // SetMoveTarget was not called, so SetPosition starts no glide and draws no path.
    EXPECT_FALSE(w.t->_canMove);
    EXPECT_EQ(w.liveDots(), 0u);
}

// ---------------- glide ----------------

TEST(TargetGlide, GoesBackAndForthAlongItsDottedPath) {
    Rings w;
    w.t->SetGuards(GuardType::_2Guard);
    // Mx = 5 - 1 - 2 = 2, My = 3.5; extents 0.5 with a negative x and a positive y.
    w.source.script = {kLow, rawFor(1, 2), kLow, rawFor(0, 2)};
    // Only prepares the glide, with points relative to a centre not yet known. The draws are size
    // then sign, first for x and then for y: 2 * 0.5 = 1 made negative, and 3.5 * 0.5 = 1.75. Half
    // of that extent is the first point, its opposite the second.
    w.t->SetMoveTarget(*w.station, {0.5f, 0.5f}, {0.5f, 0.5f}, 0.2f);
    EXPECT_TRUE(w.t->_isMoveSeted);
    EXPECT_EQ(w.t->_spaceOfMove, Vec2(-1, 1.75f));
    EXPECT_EQ(w.t->_firstPoint, Vec2(-0.5f, 0.875f));
    EXPECT_EQ(w.t->_scendPoint, Vec2(0.5f, -0.875f));

    // Rx = 3 - 1 = 2, so x = -1; y = 0 + 0 + 0.25 + 1 + 1 + 0.875.
    w.source.script = {kLow, kLow};
    w.t->SetPosition(*w.station, 0, 0);
    // The centre (-1, 3.125) plus and minus (-0.5, 0.875). The lower end comes out at 2.25, the
    // same lowest height a ring without a glide gets, so the glide cannot bring the guards closer
    // to the station.
    const Vec2 first{-1.5f, 4.0f}, second{-0.5f, 2.25f};
    EXPECT_EQ(w.t->_firstPoint, first);
    EXPECT_EQ(w.t->_scendPoint, second);
    EXPECT_EQ(w.target->position().xy(), first);
    EXPECT_EQ(w.t->_targetPoint, second);  // a positive y extent: the first leg goes down
    EXPECT_TRUE(w.t->_canMove);
    // The length is sqrt(1 + 1.75 * 1.75), about 2.016, so dots stand at 0, 0.5, 1, 1.5 and 2.
    EXPECT_EQ(w.liveDots(), 5u);  // length 2.02 at spacing 0.5

    int turns = 0;
    Vec2 aim = w.t->_targetPoint;
    for (int i = 0; i < 240; ++i) {
        w.frames(1);
        Vec2 p = w.target->position().xy();
        ASSERT_TRUE(onLine(first, second, p));
        // A changed _targetPoint marks a turn. At that moment aim still holds the end the ring was
        // heading for, so the distance tells how near it came before turning back.
        if (w.t->_targetPoint != aim) {
            ++turns;
            EXPECT_LT(Vec2::distance(p, aim), 0.1f);
            aim = w.t->_targetPoint;
        }
    }
    EXPECT_GE(turns, 2);

    w.t->HideGuards();
    EXPECT_FALSE(w.t->_canMove);
    // The prepared state is dropped together with the movement, so the ring has no glide left over
    // for its next placement.
    EXPECT_FALSE(w.t->_isMoveSeted);
    w.frames(1);
    EXPECT_EQ(w.liveDots(), 0u);
    // Taken after one more frame, so that ten further frames would show any movement still left.
    const Vec3 stopped = w.target->position();
    w.frames(10);
    EXPECT_EQ(w.target->position(), stopped);
}

TEST(TargetGlide, ZeroExtentPreparesNothingAndABarrierShrinksTheRoom) {
    Rings w;
    w.t->SetGuards(GuardType::_2Guard);
    // A stale value, put in so that the reset to zero can be seen; the points must not keep the
    // last glide when the new one has no extent.
    w.t->_firstPoint = {3, 3};
    w.t->SetMoveTarget(*w.station, {0, 0}, {0, 0}, 0.5f);
    EXPECT_FALSE(w.t->_isMoveSeted);
    EXPECT_EQ(w.t->_firstPoint, Vec2(0, 0));
    w.source.script = {kLow, kLow};
    w.t->SetPosition(*w.station, 0, 0);
    EXPECT_FALSE(w.t->_canMove);
    EXPECT_EQ(w.target->position().xy(), Vec2(-1.5f, 2.25f));

    // With a barrier: B = (5 + 2 - 0.5 - 1 - 0.6 - 3) * 1 = 1.9, Hb = 0.6.
    w.source.script = {kLow, kHigh};  // the size's index, the height
    // Has to run before SetMoveTarget, because the barrier's height and its free space are taken
    // off the room for the glide.
    w.t->SetObstacles(*w.station, barrierStep(1, 1, 1, false, 0), w.e.random());
    w.source.script = {kHigh, rawFor(0, 2), kHigh, rawFor(0, 2)};
    // With limits 0 and 1 and both sizes drawn at the upper end, the glide takes the whole room: 5
    // - 1 - 2 = 2 across and 3.5 - 1.9 - 0.6 - 1 = 0 upwards. The barrier has used up all the
    // height.
    w.t->SetMoveTarget(*w.station, {0, 0}, {1, 1}, 0.5f);
    EXPECT_FLOAT_EQ(w.t->_spaceOfMove.y, 3.5f - 1.9f - 0.6f - 1);
    EXPECT_FLOAT_EQ(w.t->_spaceOfMove.x, 2);
}

// ---------------- barrier ----------------

TEST(TargetBarrier, SizedFromItsTemplateAndPlacedOnTheLineToTheTarget) {
    Rings w;
    w.t->SetGuards(GuardType::_2Guard);
    // Size 0.5: drawn (1, 0.3); B = (5 + 2 - 0.5 - 1 - 0.3 - 3) * 0.2 = 0.44.
    w.source.script = {kLow, kLow};  // the size's index, the height
    w.t->SetObstacles(*w.station, barrierStep(0.5f, 0.2f, 0.4f, true, 0), w.e.random());
    EXPECT_EQ(Barrier::on(*w.t)->_barrierSize1, Vec2(1, 0.3f));
    EXPECT_FLOAT_EQ(Barrier::on(*w.t)->_spaceOfSetBarrier.y, 0.44f);
    ASSERT_NE(Barrier::on(*w.t), nullptr);
    // The barrier is a root object, so it does not inherit the ring's position or its growing and
    // shrinking.
    EXPECT_EQ(w.t->obstacle(Barrier::kind)->parent(), nullptr);
    EXPECT_EQ(Barrier::on(*w.t)->main_scale, Vec2(0.5f, 0.5f));
    EXPECT_TRUE(w.t->obstacle(Barrier::kind));
    EXPECT_FALSE(Barrier::on(*w.t)->_isBarrierScalingSeted);

    // A fixed target: y lifted by Hb + B + 1; the barrier h = 1 + 1 + 0.44 + 0.3 above the
    // station on the line to the target, and it never follows.
    w.source.script = {kLow, kLow};
    // Places the ring and its barrier together and starts the barrier's show. With the station at
    // the origin, the barrier's x is the ring's x times h / y, that is 2.74 / 3.99.
    w.t->SetPosition(*w.station, 0, 0);
    const float y = 2.25f + 0.3f + 0.44f + 1, h = 2.74f;
    EXPECT_NEAR(w.target->position().y, y, 1e-5);
    Barrier& b = *Barrier::on(*w.t);
    EXPECT_NEAR(b.gameObject().position().y, h, 1e-5);
    EXPECT_TRUE(onLine({0, 0}, w.target->position().xy(), b.gameObject().position().xy()));
    // The step allowed the barrier to move, but it follows only a gliding ring, and this one
    // stands still.
    EXPECT_FALSE(b._canMove);
    EXPECT_TRUE(b._canShowing);
    // Ten frames are 0.167 s, longer than the 0.1 s that a show takes at speed 10.
    w.frames(10);
    EXPECT_EQ(b.gameObject().localScale(), Vec3(0.5f, 0.5f, 0));

    // Scoring ends it: it shrinks and removes itself.
    w.t->HideGuards();
    // The ring lets go of the barrier at once, while the object lives on until it has shrunk. The
    // reference b is good up to the frames below and must not be used after them.
    EXPECT_FALSE(w.t->obstacle(Barrier::kind));
    EXPECT_TRUE(b._canHiding);
    EXPECT_EQ(w.trace.triggers, (std::vector<std::string>{"hide"}));
    w.frames(10);
    EXPECT_TRUE(w.e.scene().find("Barrier") == nullptr);
}

TEST(TargetBarrier, FollowsAGlidingTargetAtItsHeight) {
    Rings w;
    w.t->SetGuards(GuardType::_2Guard);
    w.source.script = {kLow, kLow};  // the size's index, the height
    // The height limits are equal, so the free space is 1.9 * 0.5 = 0.95 whatever is drawn. The
    // pulse of 0.1 checks that scaling and following can be on together.
    w.t->SetObstacles(*w.station, barrierStep(1, 0.5f, 0.5f, true, 0.1f), w.e.random());
    EXPECT_TRUE(Barrier::on(*w.t)->_isBarrierScalingSeted);
    w.source.script = {kHigh, kLow, kLow, kLow};
    // Only x has an extent, so the ring glides level. The first size draw is kHigh, but both
    // limits are 0.5, and the low sign draw makes the extent positive.
    w.t->SetMoveTarget(*w.station, {0.5f, 0}, {0.5f, 0}, 0.3f);
    w.source.script = {kLow, kHigh};
    w.t->SetPosition(*w.station, 0, 0);
    Barrier& b = *Barrier::on(*w.t);
    ASSERT_TRUE(b._canMove);
    EXPECT_EQ(b._target, w.target);
    EXPECT_EQ(b._canScale, true);
    const float h = b._barrierHeight;
    // Station top 1 + gap 1 + free space 0.95 + barrier 0.6 = 3.55.
    EXPECT_NEAR(h, 1 + 1 + Barrier::on(*w.t)->_spaceOfSetBarrier.y + 0.6f, 1e-5);
    // Checked in each of the 90 frames: the height stays fixed while x slides, so the barrier
    // keeps standing between the station and the moving ring.
    for (int i = 0; i < 90; ++i) {
        w.frames(1);
        Vec2 p = b.gameObject().position().xy();
        ASSERT_NEAR(p.y, h, 1e-5);
        ASSERT_TRUE(onLine({0, 0}, w.target->position().xy(), p));
    }
    // A reset stops both movements at once and starts the barrier's hide. The barrier still exists
    // here because no frame has run since.
    w.t->ResetToFirstState();
    EXPECT_FALSE(b._canMove);
    EXPECT_TRUE(b._canHiding);
    EXPECT_FALSE(w.t->_canMove);
}

TEST(Barrier, PulsesBetweenItsScalesAfterShowing) {
    Engine e;
    // Builds a barrier without a ring; its speed and scaling value are set before its first frame
    // runs.
    auto make = [&](float speed) -> Barrier& {
        Barrier& b = e.scene().createObject("Barrier").addComponent<Barrier>();
        b._scalingSpeed = speed;
        b.valueOfScaling = 0.2f;
        return b;
    };
    Barrier& still = make(0);
    Barrier& pulse = make(1);
    e.frame(1 / 60.f);
    // The first frame puts a barrier at scale 0, so it stays invisible until Show.
    EXPECT_EQ(pulse.gameObject().localScale(), Vec3(0, 0, 0));
    EXPECT_EQ(pulse._speedOfShowAndHide, 10);
    for (Barrier* b : {&still, &pulse}) {
        // The pulse is prepared while the show is still due; it must not start before the full
        // scale is reached.
        b->Show();
        b->SetScalingAnimationParameters();
    }
    // The speed carries the direction: it turns negative because the first leg shrinks, from 1 to
    // 1 - 0.2 = 0.8.
    EXPECT_EQ(pulse._scalingSpeed, -1);
    EXPECT_EQ(pulse._secondScale, Vec2(0.8f, 0.8f));
    while (pulse._canShowing) e.frame(1 / 60.f);
    EXPECT_EQ(pulse.gameObject().localScale(), Vec3(1, 1, 0));

    // First turn about 0.2 s after the show ends, at the small end.
    int frames = 0;
    // Stops at the first turn. The limit of 100 frames keeps a barrier that does not turn from
    // hanging the test.
    while (pulse._targetScale == pulse._secondScale && frames < 100) {
        e.frame(1 / 60.f);
        ++frames;
    }
    // A way of 0.2 at speed 1 takes 0.2 s, or 12 frames. The scale may miss 0.8 by a little
    // because a single frame moves it by about 0.017.
    EXPECT_NEAR(frames, 12, 1);
    EXPECT_NEAR(pulse.gameObject().localScale().x, 0.8f, 0.04f);
    EXPECT_EQ(pulse._scalingSpeed, 1);
    for (int i = 0; i < 12; ++i) e.frame(1 / 60.f);
    EXPECT_EQ(pulse._targetScale, pulse._secondScale);
    EXPECT_EQ(still.gameObject().localScale(), Vec3(1, 1, 0));

    // A hide during the show waits for it, then removes the object.
    still.gameObject().setLocalScale({0, 0, 0});
    still.Show();
    e.frame(1 / 60.f);
    still.Hide();
    float peak = 0;
    GameObject* obj = &still.gameObject();
    // Both barriers are root objects, so a count of 2 means obj still exists. The count is checked
    // before each read of obj, which must not be touched after the removal.
    for (int i = 0; i < 30 && e.scene().roots().size() == 2; ++i) {
        peak = std::max(peak, obj->localScale().x);
        e.frame(1 / 60.f);
    }
    EXPECT_EQ(peak, 1);
    EXPECT_EQ(e.scene().roots().size(), 1u);
}

// ---------------- guards ----------------

TEST(TargetGuards, CountPicksTheRotatorAndAResetPutsItToRest) {
    Rings w;
    const std::pair<GuardType, GameObject*> cases[] = {{GuardType::_2Guard, w.t->_rotator180},
                                                       {GuardType::_3Guard, w.t->_rotator120},
                                                       {GuardType::_4Guard, w.t->_rotator90}};
    for (auto [type, rotator] : cases) {
        // The fields were filled on the template, so each copy must have them pointing at its own
        // rotators and not at the template's.
        ASSERT_EQ(rotator->parent(), w.target);
        w.t->SetGuards(type);
        EXPECT_EQ(w.t->activeRotator, rotator);
        EXPECT_TRUE(rotator->activeSelf());
        // The value of the enum is the number of guards, which is why it can be compared with the
        // child count.
        EXPECT_EQ(rotator->childCount(), static_cast<int>(type));
    }
    EXPECT_TRUE(w.t->_rotator180->activeSelf());  // an earlier one is left on

    // Not a count: nothing changes, but the size is measured again.
    w.t->_guardSize = {};
    // The size was cleared just before, so getting 1 x 0.5 back shows that the rotator already
    // active was measured.
    w.t->SetGuards(static_cast<GuardType>(5));
    EXPECT_EQ(w.t->activeRotator, w.t->_rotator90);
    EXPECT_EQ(w.t->_guardSize, Vec2(1, 0.5f));

    // No open guard: one info line, and the rotator still goes to rest.
    Rotator& r = *w.t->_rotator90->getComponent<Rotator>();
    r.Rotate(45);
    // Two frames of turning give the reset an angle to undo.
    w.frames(2);
    w.t->ResetToFirstState();
    EXPECT_EQ(w.infos.size(), 1u);
    EXPECT_FALSE(w.t->_rotator90->activeSelf());
    EXPECT_EQ(w.t->_rotator90->localScale(), Vec3(1, 1, 0));
    EXPECT_EQ(w.t->_rotator90->localRotation(), 0);
    EXPECT_FALSE(r.can_Rotate);

    // With one: it is a plain guard again.
    w.t->SetGuards(GuardType::_3Guard);
    GameObject* open = w.t->_rotator120->child(2);
    // An open guard is made by hand: its tag, its trigger collider and the rotator's selectedGuard
    // are all set, and the reset has to undo the tag and the trigger.
    open->setTag(LevelDesigner::SELECTED_GUARD_TAG);
    open->getComponent<EdgeCollider2D>()->setTrigger(true);
    w.t->_rotator120->getComponent<Rotator>()->selectedGuard = open;
    w.t->ResetToFirstState();
    EXPECT_EQ(open->tag(), LevelDesigner::GUARD_TAG);
    EXPECT_FALSE(open->getComponent<EdgeCollider2D>()->isTrigger());
    // Still the one line from before: a reset that finds its open guard logs nothing.
    EXPECT_EQ(w.infos.size(), 1u);

    // This second fixture takes over the static level instance, so w is not used after this point.
    Rings fresh;
    fresh.t->ResetToFirstState();  // never configured: no rotator at all
    EXPECT_EQ(fresh.infos.size(), 1u);
}

TEST(TargetGuards, ComeBackWhenTheirRotatorIsUsedAgainAfterHiding) {
    Rings w;
    // A hide that shrinks the rotator, switches a guard off and holds there.
    auto loaded = AnimationLibrary::loadText(R"({
      "clips": {"guardsHide": {"length": 0.2, "curves": [
        {"path": "", "property": "scale", "keys": [{"t": 0, "v": [1, 1]}, {"t": 0.2, "v": [0, 0]}]},
        {"path": "Guard 1", "property": "active", "interpolation": "step",
         "keys": [{"t": 0, "v": 1}, {"t": 0.2, "v": 0}]}]}},
      "controllers": {"Rotator": {"parameters": [{"name": "hide", "type": "trigger"}],
        "layers": [{"name": "Base", "default": "Idle",
          "states": [{"name": "Idle", "clip": null}, {"name": "Hidden", "clip": "guardsHide"}],
          "transitions": [{"from": "Idle", "to": "Hidden", "conditions": [{"trigger": "hide"}]}]}]}}
    })",
                                             w.e.assets());
    ASSERT_TRUE(loaded.ok());
    GameObject* rot = w.t->_rotator120;
    auto* animator = rot->getComponent<Animator>();
    animator->controller = w.e.assets().get<AnimatorController>("Rotator");

    // A scale other than 1, so that the return can be told apart from simply setting each guard to
    // 1.
    rot->child(0)->setLocalScale({0.8f, 0.8f, 1});  // the ring's own guard size
    w.t->SetGuards(GuardType::_3Guard);
    w.frames(1);
    w.t->HideGuards();
    // Twenty frames are 0.33 s, past the end of the 0.2 s clip, so the animator now holds the
    // clip's last values.
    w.frames(20);
    // These are asserts because the rest of the test means nothing unless the rotator is really
    // left shrunk, with a guard switched off.
    ASSERT_EQ(animator->currentState(), "Hidden");
    ASSERT_EQ(rot->localScale().x, 0);
    ASSERT_FALSE(rot->child(1)->activeSelf());
    // The clip does not touch this collider, so it checks that SetGuards restores more than what
    // the animation changed.
    rot->child(2)->getComponent<EdgeCollider2D>()->enabled = false;

    // Three levels later the same ring draws three guards again.
    w.t->SetGuards(GuardType::_4Guard);
    w.t->SetGuards(GuardType::_3Guard);
    // A few frames run before the checks, so that an animator still holding the hidden state would
    // write its zeros back and be noticed.
    w.frames(5);
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_EQ(rot->localScale(), Vec3(1, 1, 1));
    EXPECT_TRUE(rot->child(1)->activeSelf());
    EXPECT_EQ(rot->child(0)->localScale(), Vec3(0.8f, 0.8f, 1));
    EXPECT_TRUE(rot->child(2)->getComponent<EdgeCollider2D>()->enabled);
}

TEST(Rotator, TurnsAtItsSpeedAndStopsWithZero) {
    Engine e;
    GameObject& o = e.scene().createObject("Rotator");
    Rotator& r = o.addComponent<Rotator>();
    e.frame(1 / 60.f);
    r.Rotate(-90);
    for (int i = 0; i < 30; ++i) e.frame(1 / 60.f);
    // 30 frames are half a second, and -90 degrees per second for that time gives -45.
    EXPECT_NEAR(o.localRotation(), -45, 1e-3);  // negative: clockwise
    r.Rotate(0);
    EXPECT_FALSE(r.can_Rotate);
    // Stopping clears only the flag and keeps the last speed, so can_Rotate, not the speed, tells
    // whether the rotator turns.
    EXPECT_EQ(r._rotateSpeed, -90);
    e.frame(1 / 60.f);
    EXPECT_NEAR(o.localRotation(), -45, 1e-3);
}

// ---------------- dotted line ----------------

TEST(DottedLine, DotsStandEverySpacingShortOfTheEnd) {
    Engine e;
    Sprite dotSprite = sprite(10, 10);
    GameObject& holder = e.scene().createObject("Dotted line");
    // The holder is scaled on purpose: a dot 0.2 wide in the world needs a local scale of 0.1
    // here.
    holder.setLocalScale({2, 2, 1});
    DottedLine& d = holder.addComponent<DottedLine>();
    d._distance = 1;
    d._size = 0.2f;
    d._dotSprite = &dotSprite;
    d._color = {0.5f, 0.5f, 0.5f, 1};
    e.frame(1 / 60.f);
    EXPECT_EQ(DottedLine::instance, &d);

    struct Case {
        Vec2 from, to;
        // The end point itself gets no dot: a length of 3 gives 0, 1, 2 and not 3, while 2.5 gives
        // the same three. The last case has a length of 5.
        std::vector<float> at;  // distances from the start
    };
    const Case cases[] = {
        {{1, 1}, {1, 1}, {}},
        {{0, 0}, {0, 3}, {0, 1, 2}},
        {{0, 0}, {0, -2.5f}, {0, 1, 2}},
        {{0, 0}, {3, 4}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        d.DrawDotLine(c.from, c.to);
        // An assert, because the loop below indexes _dots by the expected count.
        ASSERT_EQ(d._dots.size(), c.at.size());
        Vec2 dir = (c.to - c.from).normalized();
        for (size_t i = 0; i < c.at.size(); ++i) {
            GameObject* dot = d._dots[i];
            EXPECT_EQ(dot->name, "dot");
            EXPECT_EQ(dot->parent(), &holder);
            Vec2 expected = c.from + dir * c.at[i];
            EXPECT_NEAR(dot->position().x, expected.x, 1e-5);
            EXPECT_NEAR(dot->position().y, expected.y, 1e-5);
            EXPECT_NEAR(dot->lossyScale().x, 0.2f, 1e-6);  // world size kept under the holder
            auto* sr = dot->getComponent<SpriteRenderer>();
            EXPECT_EQ(sr->sprite, &dotSprite);
            EXPECT_EQ(sr->color, d._color);
        }
        // Lines add up in _dots, so each case has to clear its own before the next is drawn.
        d.DestroyAllDots();
    }
    e.frame(1 / 60.f);
    EXPECT_EQ(holder.childCount(), 0);

    // Two lines without a removal keep both; one removal takes both.
    d.DrawDotLine({0, 0}, {0, 2});
    d.DrawDotLine({1, 0}, {1, 3});
    // Lengths 2 and 3 at spacing 1 give 2 + 3 dots.
    EXPECT_EQ(d._dots.size(), 5u);
    d.DestroyAllDots();
    EXPECT_TRUE(d._dots.empty());
    e.frame(1 / 60.f);
    EXPECT_EQ(holder.childCount(), 0);

    e.scene().destroy(holder);
    e.frame(1 / 60.f);
    // The static instance must be cleared with its holder, or later callers would reach a
    // destroyed component.
    EXPECT_EQ(DottedLine::instance, nullptr);
}
