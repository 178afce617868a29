// A kind of obstacle the game does not ship, added the way a new one is: its record in the
// kinds' list. Everything that meets obstacles must see it without being told its name.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/targets/Obstacle.h"
#include "game/targets/Target.h"
#include "platform/physics.h"
#include "scenario/shipped_scene.h"
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"
#include "scene/headless/DailyLevels.h"
#include "scene/headless/GameState.h"
#include "workbench/Flight.h"
#include "workbench/Sight.h"

namespace {

using platform::GameObject;
using platform::Vec2;

// A round peg (a name no shipped kind takes), one unit across, 1.5 above the station's centre on
// every level; it draws nothing from the level's generator and takes no room, so the levels are the
// shipped ones.
constexpr float kAbove = 1.5f, kDiameter = 1;

void pegCheck(const Step&, const std::string&, StepFaults&) {}
GameObject* pegSetUp(const ObstacleSetUp& at) {
    GameObject& o = at.station.scene().createObject("Peg");
    o.setTag("Peg");
    o.addComponent<platform::CircleCollider2D>().radius = kDiameter / 2;
    return &o;
}
float pegRoom(const GameObject&) { return 0; }
void pegPlace(GameObject& o, const ObstaclePlacing& at) {
    o.setPosition({at.station + Vec2{0, kAbove}, 0});
}
void pegHide(GameObject& o) { o.scene().destroy(o); }
ObstacleShape pegShape(const GameObject& o) {
    return {o.position().xy(), 0, {kDiameter, kDiameter}, {kDiameter, kDiameter}};
}
void pegRecord(const GameObject& o, ObstacleFacts& out) {
    out.point("position", o.position().xy());
    out.number("diameter", kDiameter);
}

const ObstacleKind kPeg = {.name = "peg",
                           .listKey = "pegs",
                           .tag = "Peg",
                           .section = "Peg",
                           .bounceSound = "Collosion with wall",
                           .round = true,
                           .sectionKeys = nullptr,
                           .makeTemplate = nullptr,
                           .stepFields = {},
                           .checkStep = pegCheck,
                           .setUp = pegSetUp,
                           .room = pegRoom,
                           .place = pegPlace,
                           .hide = pegHide,
                           .shape = pegShape,
                           .record = pegRecord};

int sounds(const platform::HeadlessRuntime& rt, const std::string& name) {
    return static_cast<int>(std::count_if(rt.events().begin(), rt.events().end(), [&](auto& e) {
        return e.kind == platform::TraceEvent::Kind::AudioStart && e.name == name;
    }));
}

}  // namespace

TEST(ObstacleKinds, ANewKindIsMetByTheBallTheStateTheDailyRecordAndTheBot) {
    ExtraObstacleKind pegs(kPeg);
    scenario::Game game(5);
    ASSERT_TRUE(game.loaded);
    ASSERT_TRUE(game.issues.ok());
    platform::HeadlessRuntime& rt = game.rt;
    ringshot::GameScene& scene = game.scene;
    LevelDesigner& ld = *scene.levelDesigner;
    rt.runSeconds(3);
    EXPECT_TRUE(ringshot::gameState(scene, rt.engine())["pegs"].empty());

    // The next level: the ring's set-up makes and places one.
    ld.GoToNextLevel(1);
    Target& ring = *ld.target->getComponent<Target>();
    GameObject* peg = ring.obstacle(kPeg);
    ASSERT_NE(peg, nullptr);
    const Vec2 station = ld.station->position().xy();
    EXPECT_EQ(peg->position().xy(), (station + Vec2{0, kAbove}));

    // The state: its list and the ring's flag.
    const nlohmann::json state = ringshot::gameState(scene, rt.engine());
    EXPECT_TRUE(state["target"]["peg"].get<bool>());
    ASSERT_EQ(state["pegs"].size(), 1u);
    EXPECT_NEAR(state["pegs"][0]["y"].get<double>(), station.y + kAbove, 1e-4);
    EXPECT_NEAR(state["pegs"][0]["width"].get<double>(), kDiameter, 1e-4);

    // A ball dropped onto the station comes in below it.
    Ball& ball = *scene.ball;
    const float r = ball._ballColloderDiameter / 2;
    EXPECT_LT(ball.dropHeight(station), kAbove - kDiameter / 2 - r + 1e-3f);
    EXPECT_GT(ball.dropHeight(station), 0.4f);

    // The ball bounces off it: its sound, and the bounce counts toward the throw's score.
    const int before = sounds(rt, kPeg.bounceSound);
    ball._jumpShootHistory = 0;
    platform::Collision hit;
    hit.other = peg;
    ball.onCollisionEnter(hit);
    EXPECT_EQ(ball._jumpShootHistory, 1);
    EXPECT_EQ(sounds(rt, kPeg.bounceSound), before + 1);

    // The bot sees it round, as its own kind, and flies into it: a straight throw up into a
    // ring above the station scores, unless the peg stands in between.
    const ringshot::bot::Sight sight = ringshot::bot::readSight(state);
    const auto seen = std::find_if(sight.barriers.begin(), sight.barriers.end(),
                                   [](const auto& b) { return b.round; });
    ASSERT_NE(seen, sight.barriers.end());
    EXPECT_TRUE(sight.hasBarrier);  // the bot waits for it to grow before it aims
    EXPECT_EQ(obstacleKinds()[static_cast<size_t>(seen->kind)], &kPeg);
    ringshot::bot::Rules rules;
    rules.obstacleBounce.assign(obstacleKinds().size(), 0.5);
    ringshot::bot::Scenery open;
    open.wallX = 3;
    open.station = {seen->centre.x, seen->centre.y - kAbove};
    open.motion.centre = {open.station + ringshot::bot::P2{0, 4}};
    ringshot::bot::Scenery blocked = open;
    ringshot::bot::Motion::Bar bar;
    bar.centre = seen->centre;
    bar.width = seen->width;
    bar.height = seen->height;
    bar.round = seen->round;
    bar.kind = seen->kind;
    blocked.motion.barriers = {bar};
    for (const auto* s : {&open, &blocked}) {
        ringshot::bot::FlightModel flight(rules);
        flight.setScenery(*s);
        const auto out = flight.fly(s->station, {0, 10}, 0);
        EXPECT_EQ(out.kind,
                  s == &open ? ringshot::bot::Outcome::Score : ringshot::bot::Outcome::Missed);
    }

    // Scoring in the ring ends it.
    ring.HideGuards();
    EXPECT_EQ(ring.obstacle(kPeg), nullptr);
    rt.runFrames(1);
    EXPECT_TRUE(ringshot::gameState(scene, rt.engine())["pegs"].empty());
}

TEST(ObstacleKinds, TheDailyRecordKeepsANewKindAndComparesIt) {
    std::string error;
    const auto shipped = ringshot::dailyLevels({2026, 12, 24}, 8, error);
    ASSERT_EQ(shipped.size(), 8u) << error;
    std::vector<ringshot::LevelRecord> with;
    {
        ExtraObstacleKind pegs(kPeg);
        with = ringshot::dailyLevels({2026, 12, 24}, 8, error);
        ASSERT_EQ(with.size(), 8u) << error;
        EXPECT_EQ(with[0].obstacles.count("peg"), 0u);  // the start level has none
        for (size_t k = 1; k < with.size(); ++k) {
            ASSERT_EQ(with[k].obstacles.count("peg"), 1u) << k;
            const auto& facts = with[k].obstacles.at("peg");
            EXPECT_EQ(facts.at("diameter").number, kDiameter);
            EXPECT_EQ(facts.at("position").type, ringshot::ObstacleFact::Point);
        }
        // Written and read back, it is the same; moved, it is another.
        const std::string text = ringshot::formatLevels(with);
        EXPECT_NE(text.find("\"peg\""), std::string::npos);
        std::vector<ringshot::LevelRecord> back;
        ASSERT_TRUE(ringshot::parseLevels(text, back, error)) << error;
        EXPECT_EQ(ringshot::compareLevels(with, back), "");
        back[3].obstacles["peg"]["position"].point.x += 0.01f;
        EXPECT_EQ(ringshot::compareLevels(with, back), "level 3: another peg");
        back[3].obstacles.erase("peg");
        EXPECT_EQ(ringshot::compareLevels(with, back), "level 3: a peg in one only");
    }
    // A kind that draws nothing and takes no room leaves every other choice of the day alone.
    for (auto& level : with) level.obstacles.erase("peg");
    EXPECT_EQ(ringshot::compareLevels(shipped, with), "");
}

namespace {

// A kind whose step values live in a struct of its own, not in Step.
struct DiscStep {
    Probability chance = Probability::never;
    std::vector<float> sizes{0.75f};
};
constexpr Field<Step> kDiscStepFields[] = {
    {"probabilityOfDisc", kindStep<&DiscStep::chance>},
    {"discSizes", kindStep<&DiscStep::sizes>, platform::DataNode::Range{0.5, 1}, kStepNumbers},
};

std::vector<std::string> readStepsOf(const std::string& text, std::vector<Step>& steps) {
    platform::DataIssues issues;
    auto doc = platform::parseJson(text, "data.json", issues);
    ringshot::readSteps(platform::rootNode(*doc, issues).child("LevelDesigner"), steps);
    std::vector<std::string> lines = issues.errors;
    lines.insert(lines.end(), issues.warnings.begin(), issues.warnings.end());
    return lines;
}

}  // namespace

TEST(ObstacleKinds, AKindsOwnStepValuesAreReadAsStepMembersAre) {
    ObstacleKind disc = kPeg;
    disc.stepFields = kDiscStepFields;
    ExtraObstacleKind discs(disc);

    std::vector<Step> steps;
    EXPECT_EQ(readStepsOf(R"({"LevelDesigner": {"steps": [
        {"probabilityOfDisc": "few", "discSizes": [0.6, 0.9]}, {}]}})",
                          steps),
              std::vector<std::string>{});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kindValues<DiscStep>().chance, Probability::few);
    EXPECT_EQ(steps[0].kindValues<DiscStep>().sizes, (std::vector<float>{0.6f, 0.9f}));
    const Step& untouched = steps[1];
    EXPECT_EQ(untouched.kindValues<DiscStep>().sizes, std::vector<float>{0.75f});

    // Bad values get the messages a member of Step gets, at their place.
    auto with = [&](const std::string& sizes, const std::string& chance) {
        std::vector<std::string> lines =
            readStepsOf(R"({"LevelDesigner": {"steps": [{")" + sizes + R"(": [0.2, 1e9, "x"], ")" +
                            chance + R"(": "often"}]}})",
                        steps);
        for (std::string& l : lines)
            for (const std::string* key : {&sizes, &chance})
                if (size_t at = l.find(*key); at != std::string::npos)
                    l.replace(at, key->size(), "KEY");
        return lines;
    };
    const std::vector<std::string> asMember = with("barrierSizes", "probabilityOfBarrierExistence");
    EXPECT_EQ(asMember.size(), 4u);
    EXPECT_EQ(with("discSizes", "probabilityOfDisc"), asMember);

    // Its keys sit between the barrier's and the glide's, in the docs' table too.
    std::vector<std::string_view> keys;
    for (const auto& t : ringshot::designerTables())
        if (t.section == "LevelDesigner.steps[]") keys = t.keys;
    const auto at = std::find(keys.begin(), keys.end(), "probabilityOfDisc");
    ASSERT_NE(at, keys.end());
    EXPECT_NE(std::find(keys.begin(), at, "ProbabilityOfCanMoveBarrier"), at);
    EXPECT_EQ(at[1], "discSizes");
    EXPECT_EQ(at[2], "ProbabilityValueOfIsMoveTarget");
}
