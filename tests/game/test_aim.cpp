// Aiming feedback: the flight preview dots, the drag circle and the wall impact marker.
#include <gtest/gtest.h>

#include "game/aim/CircleDragingEfect.h"
#include "game/aim/CollitionWithWall.h"
#include "game/aim/Trajectory.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

using namespace platform;

namespace {

constexpr float kDt = 1.0f / 60;

// Builds a Trajectory with its dot template in an empty scene, so that positions can be compared
// with values worked out by hand.
class TrajectoryTest : public ::testing::Test {
  protected:
    Engine engine;
    Sprite dotSprite;
    Trajectory* traj = nullptr;
    GameObject* parent = nullptr;

    // Dots one second apart, so dot k sits at flight time k + 1.
    void build(int dots, float spacing = 1, float delta = 0.1f) {
        Scene& s = engine.scene();
        Template dot = s.createTemplate("dot");
        dot.root()->addComponent<SpriteRenderer>(&dotSprite);
        parent = &s.createObject("dots");
        auto& t = s.createObject("trajectory").addComponent<Trajectory>();
        t._dotsNumber = dots;
        t._dotsParent = parent;
        t._dotTemplate = dot;
        t._dotsSpacing = spacing;
        t._deltaScaleForNextDots = delta;
        t._dotsColor = {0.2f, 0.4f, 0.6f, 1};
        // Half the width of the playfield: the side walls stand at x = -2 and x = 2.
        t._screenToWorldSizeX = 2;
        traj = &t;
        engine.frame(kDt);
    }
};

}  // namespace

TEST_F(TrajectoryTest, DotsAreMadeOnceHiddenAndShrinkFromTheFirst) {
    build(3, 1, 0.1f);
    ASSERT_EQ(traj->_dotsList.size(), 3u);
    EXPECT_FALSE(parent->activeSelf());
    for (int k = 0; k < 3; ++k) {
        GameObject* dot = traj->_dotsList[static_cast<size_t>(k)];
        EXPECT_EQ(dot->parent(), parent);
        // The step is taken off before the first dot too, so the scales are 0.9, 0.8 and 0.7 and
        // no dot has full size.
        float s = 1 - (k + 1) * 0.1f;
        EXPECT_NEAR(dot->localScale().x, s, 1e-5f);
        EXPECT_NEAR(dot->localScale().y, s, 1e-5f);
        EXPECT_EQ(dot->localScale().z, 0);
    }
    traj->Show();
    EXPECT_TRUE(parent->activeSelf());
    traj->Hide();
    EXPECT_FALSE(parent->activeSelf());
    // Showing and hiding toggles the parent and leaves its three children in place.
    EXPECT_EQ(parent->childCount(), 3);
}

TEST_F(TrajectoryTest, DotsFollowTheBallisticPathAndTakeTheAlpha) {
    engine.physics().setGravity({3, -4});  // only its length counts: 5, straight down
    build(3, 0.5f);
    traj->UpdateDots({0.5f, 1, 7}, {1, 6}, 0.25f);
    for (int k = 0; k < 3; ++k) {
        // The dots sit at 0.5, 1 and 1.5 seconds. For the second one x = 0.5 + 1 = 1.5 and y = 1 +
        // 6 - 2.5 = 4.5. The third reaches x = 2, exactly the right wall, so no dot is folded and
        // the plain formula holds for each.
        float t = 0.5f * (k + 1);
        GameObject* dot = traj->_dotsList[static_cast<size_t>(k)];
        EXPECT_NEAR(dot->position().x, 0.5f + t * 1, 1e-5f) << k;
        EXPECT_NEAR(dot->position().y, 1 + t * 6 - 0.5f * 5 * t * t, 1e-5f) << k;
        EXPECT_EQ(dot->position().z, 0) << "z of the ball is ignored";
        // The colour comes from the trajectory's own setting, with its alpha replaced by the
        // argument.
        EXPECT_EQ(dot->getComponent<SpriteRenderer>()->color, (Color{0.2f, 0.4f, 0.6f, 0.25f}));
    }
    // The clock starts at one spacing and moves on after each dot: 0.5 + 3 * 0.5 = 2.
    EXPECT_FLOAT_EQ(traj->_timeStamp, 2.0f);
}

TEST_F(TrajectoryTest, DotsFoldAtEachWallTheyCross) {
    engine.physics().setGravity({0, 0});
    build(1);
    struct Case {
        float x, expected;
        const char* what;
    } cases[] = {
        {1.5f, 1.5f, "inside"},
        {2.0f, 2.0f, "exactly on the right wall"},
        {-2.0f, -2.0f, "exactly on the left wall"},
        {2.5f, 1.5f, "beyond the right wall"},
        {-2.75f, -1.25f, "beyond the left wall"},
        {7.0f, -1.0f, "back across the left wall too"},
        {-8.0f, 0.0f, "back across the right wall too"},
    };
    for (const Case& c : cases) {
        traj->UpdateDots({0, 0, 0}, {c.x, 0}, 1);  // one second of flight: x = force
        EXPECT_FLOAT_EQ(traj->_dotsList[0]->position().x, c.expected) << c.what;
    }
}

// With the ball and a wall known, the ball's centre turns one radius before the wall line and
// comes back with the contact's restitution; a slow touch does not bounce at all.
TEST_F(TrajectoryTest, DotsFoldWhereTheBallTouchesAndLoseTheWallsBounce) {
    engine.physics().setGravity({0, 0});
    build(1);
    auto& ball = engine.scene().createObject("ball").addComponent<CircleCollider2D>();
    ball.radius = 0.25f;
    // The two values differ on purpose: the expected positions use 0.5, the larger of the pair, so
    // taking the ball's value or an average would fail.
    ball.bounciness = 0.2f;
    auto& wall = engine.scene().createObject("wall").addComponent<EdgeCollider2D>();
    wall.bounciness = 0.5f;
    // Assigned after build() has already run a frame, so the colliders have to be picked up when
    // the dots are updated.
    traj->_ballCollider = &ball;
    traj->_wallCollider = &wall;
    struct Case {
        float from, speed, expected;
        const char* what;
    } cases[] = {
        {0, 1.7f, 1.7f, "short of the ball's edge at the wall"},
        {0, 4, 1.75f - 0.5f * (4 - 1.75f), "at the right wall: half the speed back"},
        {0, -3, -1.75f + 0.5f * (3 - 1.75f), "at the left wall"},
        {1.5f, 0.9f, 1.75f, "too slow to bounce: stays at the wall"},
    };
    for (const Case& c : cases) {
        traj->UpdateDots({c.from, 0, 0}, {c.speed, 0}, 1);
        EXPECT_NEAR(traj->_dotsList[0]->position().x, c.expected, 1e-5f) << c.what;
    }
}

TEST_F(TrajectoryTest, NoDotsMeansAnUpdateOnlyResetsTheClock) {
    build(0, 0.3f);
    EXPECT_TRUE(traj->_dotsList.empty());
    EXPECT_EQ(parent->childCount(), 0);
    // A leftover value shows that the update sets the clock back to one spacing even when there is
    // no dot to place.
    traj->_timeStamp = 9;
    traj->UpdateDots({1, 1, 0}, {1, 1}, 1);
    EXPECT_FLOAT_EQ(traj->_timeStamp, 0.3f);
}

TEST(CircleDragingEfectTest, CircleTakesTheBallColourOnceAndNeverPassesFortyPercent) {
    Engine engine;
    Scene& s = engine.scene();
    Sprite circleSprite;
    circleSprite.sizePixels = {200, 200};  // 2 units wide at 100 pixels per unit
    Sprite ballSprite;
    auto& ball = s.createObject("ball");
    // A reference into the ball's renderer, so assigning to it later recolours the ball itself.
    auto& ballColor = ball.addComponent<SpriteRenderer>(&ballSprite).color;
    ballColor = {1, 0, 0, 0.9f};
    auto& circleObj = s.createObject("circle");
    auto& circleSr = circleObj.addComponent<SpriteRenderer>(&circleSprite);
    auto& circle = circleObj.addComponent<CircleDragingEfect>();
    circle._ball = &ball;
    engine.frame(kDt);

    // The sprite is 200 / 100 = 2 units wide and the stored size is half a unit less.
    EXPECT_FLOAT_EQ(circle._spriteSize, 1.5f);
    EXPECT_EQ(circleObj.localScale(), (Vec3{0, 0, 0}));

    circle.ShowDragingEfect({1, 2});
    EXPECT_EQ(circleObj.position(), (Vec3{1, 2, 0}));
    EXPECT_EQ(circleSr.color, (Color{1, 0, 0, 0.9f}));
    EXPECT_EQ(circleObj.localScale(), (Vec3{0, 0, 0})) << "stays hidden until the first update";

    ballColor = {0, 1, 0, 1};  // a recolour during the drag does not reach the circle
    // Moves the ball 0.75 units straight up from the point where the drag began; that distance
    // sets the circle's size.
    ball.setPosition({1, 2.75f, 0});
    circle.UpdateDragingEfect(1);
    EXPECT_EQ(circleSr.color, (Color{1, 0, 0, 0.4f}));
    // Width 2 * d * w / (w - 0.5) = 2 * 0.75 * 2 / 1.5 = 2 units: scale 1.
    EXPECT_FLOAT_EQ(circleObj.localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(circleObj.localScale().y, 1.0f);
    EXPECT_EQ(circleObj.localScale().z, 0);

    // The argument is a fraction of the 0.4 ceiling: 0 gives 0, 0.5 gives 0.2 and 1 gives 0.4. The
    // ball's own alpha of 0.9 has no part in it after the first update.
    circle.UpdateDragingEfect(0);
    EXPECT_EQ(circleSr.color.a, 0);
    circle.UpdateDragingEfect(0.5f);
    EXPECT_FLOAT_EQ(circleSr.color.a, 0.2f);

    circle.HideDragingEfect();
    EXPECT_EQ(circleObj.localScale(), (Vec3{0, 0, 0}));
}

TEST(CollitionWithWallTest, MarkerTurnsForTheRightWallAndDestroysItselfByEvent) {
    struct Case {
        float x;
        float rotation;
        const char* what;
    } cases[] = {
        {-2.5f, 0, "left wall: unrotated"},
        {2.5f, 180, "right wall: turned"},
        {0, 45, "x exactly 0: as the template has it"},
    };
    // Each case gets its own engine, so the object count and the template start afresh.
    for (const Case& c : cases) {
        Engine engine;
        Scene& s = engine.scene();
        Template t = s.createTemplate("marker");
        // An odd starting angle separates the outcomes: the left wall must actively set 0, while
        // at x = 0 the 45 degrees must survive.
        t.root()->setLocalRotation(45);
        t.root()->addComponent<CollitionWithWall>();
        engine.frame(kDt);

        GameObject& marker = s.instantiate(t);
        // The impact point is given between creation and the marker's first frame, which is when
        // it places and turns itself.
        marker.getComponent<CollitionWithWall>()->position = {c.x, 3};
        engine.frame(kDt);
        EXPECT_FLOAT_EQ(marker.rotation(), c.rotation) << c.what;
        EXPECT_EQ(marker.position(), (Vec3{c.x, 3, 0})) << c.what;

        EXPECT_TRUE(marker.sendMessage("Destroy"));
        // Counted after the message but before the next frame: the marker is still in the scene
        // here and leaves it during that frame.
        size_t before = s.objectCount();
        engine.frame(kDt);
        EXPECT_EQ(s.objectCount(), before - 1) << c.what;
    }
}
