// The bot's choice of a throw on a scene set by hand: a ring standing still above the station
// with its open guard facing down, and its reading of the designer data.
#include <gtest/gtest.h>

#include "game/aim/FlightSketch.h"
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"
#include "workbench/Planner.h"

namespace {

using namespace ringshot::bot;

nlohmann::json shippedData() {
    nlohmann::json data, animations;
    platform::DataIssues issues;
    EXPECT_TRUE(ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues));
    return data;
}

// Three frames of a ring at (0.8, 3.5) that does not turn, its open guard at -90 degrees.
std::vector<Sight> stillRing() {
    std::vector<Sight> watch(3);
    for (int i = 0; i < 3; ++i) {
        Sight& s = watch[static_cast<size_t>(i)];
        s.frame = 100 + i;
        s.station = {0, 0};
        s.ball = s.station;
        s.target = {0.8, 3.5};
        s.guards = 2;
        s.selectedGuard = 1;  // the gate is the rotation plus 180 degrees
        s.rotation = 90;
        s.wallX = 2.8;
    }
    return watch;
}

}  // namespace

TEST(Planner, ReadsTheDesignerDataAsTheSceneDoes) {
    nlohmann::json data = shippedData();
    Rules r = readRules(data);
    EXPECT_FLOAT_EQ(r.throwing.pushforce, data["GameManeger"]["pushforce"].get<float>());
    EXPECT_FLOAT_EQ(r.throwing.mass, data["Ball"].value("mass", 1.0f));
    EXPECT_DOUBLE_EQ(r.triggerRadius, data["Target"]["triggerRadius"].get<float>());
    // A value past the scene's limits is clamped as the scene clamps it; a missing one takes
    // the scene's default, not one of the bot's own.
    data["Ball"]["mass"] = 1e9;
    data["Target"].erase("guardArcSegments");
    r = readRules(data);
    EXPECT_FLOAT_EQ(r.throwing.mass, 1e6f);
    EXPECT_EQ(r.guardSegments, ringshot::TargetSection{}.guardArcSegments);
}

TEST(Planner, ThrowsAStillRingThroughItsOpenGuard) {
    const Rules rules = readRules(shippedData());
    Planner planner(rules, 6);
    planner.look(stillRing());
    const Plan plan = planner.choose(0, 30);
    ASSERT_TRUE(plan.found);
    EXPECT_GE(plan.wait, 0);
    EXPECT_LE(plan.wait, 30);
    // Up and to the right, within what a pull may be.
    EXPECT_GT(plan.pull.y, 0);
    EXPECT_GT(plan.pull.x, 0);
    EXPECT_LE(length(plan.pull), rules.throwing.maxDistance + 1e-6);
    EXPECT_GT(length(plan.pull), rules.throwing.minDistance);
    // Flown in the scratch world it scores clean, and the sketch agrees it comes in through
    // the gate and past the guards.
    const Outcome o = planner.fly(plan.pull, plan.wait);
    EXPECT_EQ(o.kind, Outcome::Score);
    EXPECT_FALSE(o.struckGuard);
    FlightSketch f;
    f.gravity = {0, static_cast<float>(rules.gravity.y)};
    f.ballRadius = static_cast<float>(rules.ballRadius);
    f.wallX = 2.8f;
    f.step = static_cast<float>(rules.physicsStep);
    SketchRing ring;
    ring.centre = {0.8f, 3.5f};
    ring.gateDegrees = -90;
    ring.gateHalfDegrees = static_cast<float>(90 - rules.guardGap / 2);
    ring.outer = static_cast<float>(rules.guardRadius + rules.guardThickness / 2);
    ring.inner = static_cast<float>(rules.guardRadius - rules.guardThickness / 2);
    ring.catchRadius = static_cast<float>(rules.triggerRadius);
    const P2 start = planner.startOf(plan.pull), v = planner.velocityOf(plan.pull);
    const SketchEntry e =
        sketchEntry(f, ring, {float(start.x), float(start.y)}, {float(v.x), float(v.y)});
    EXPECT_TRUE(e.caught);
    EXPECT_LT(e.worstGap, ring.usableHalfDegrees(f.ballRadius));

    // The same scene, the same choice.
    Planner again(rules, 6);
    again.look(stillRing());
    const Plan second = again.choose(0, 30);
    EXPECT_EQ(second.pull.x, plan.pull.x);
    EXPECT_EQ(second.pull.y, plan.pull.y);
    EXPECT_EQ(second.wait, plan.wait);
}
