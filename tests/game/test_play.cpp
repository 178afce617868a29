// Play: the scoring of a throw, the ball's contacts, the loss test and glide, the run's score
// and best score, drag and shoot, and the camera follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/AdsManeger.h"
#include "game/aim/CollitionWithWall.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/CameraManeger.h"
#include "game/play/GameManeger.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/settings.h"
#include "platform/sprite.h"

using namespace platform;

namespace {

// One rendered frame at 60 a second. Expected values below build on it, such as a glide fraction
// of 6 / 60 = 0.1, so changing it breaks those numbers.
constexpr float kDt = 1.0f / 60;

class Recording : public Recorder {
  public:
    std::vector<TraceEvent> events;
    void record(const TraceEvent& e) override { events.push_back(e); }
    // Each comparison yields a bool that is added as 0 or 1, so the result is the number of events
    // matching both kind and name.
    int count(TraceEvent::Kind kind, const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e.kind == kind && e.name == name;
        return n;
    }
};

// Counts store traffic so that a test can tell "not written" from "written with the same value".
// Writes still reach the memory store, which keeps getInt and hasKey truthful.
class CountingSettings : public MemorySettingsStore {
  public:
    int writes = 0, saves = 0;
    void setInt(std::string_view key, int32_t value) override {
        ++writes;
        MemorySettingsStore::setInt(key, value);
    }
    // Only counts: the base save is not called, and values stay readable because setInt has
    // already put them in memory.
    void save() override { ++saves; }
};

// A ball, the camera, the controller, a target ring with its gate, a station, walls, a guard
// and a barrier. Managers of other subsystems are left out; tests that need the current
// station or the advertising state put a never-woken stand-in behind the static instance.
class PlayTest : public ::testing::Test {
  protected:
    // The order of these members matters. The engine is built from services(), which hands out
    // pointers to rec and settings, and the log sink later writes to infos. Declared first, all
    // three are constructed before the engine and destroyed after it.
    Recording rec;
    CountingSettings settings;
    std::vector<std::string> infos;
    Engine engine{services()};
    Scene& s = engine.scene();
    Sprite sprite;

    // Runs while the fixture is still being constructed, from the initialiser of engine, so it may
    // touch only members declared above that one.
    EngineServices services() {
        EngineServices es;
        es.settings = &settings;
        es.recorder = &rec;
        return es;
    }

    GameObject* cameraObj = nullptr;
    CameraManeger* cam = nullptr;
    GameObject* ballObj = nullptr;
    Ball* ball = nullptr;
    GameManeger* gm = nullptr;
    GameObject* dragArea = nullptr;
    GameObject* target = nullptr;
    GameObject* gate = nullptr;
    GameObject* station = nullptr;
    GameObject* wallL = nullptr;
    GameObject* wallR = nullptr;
    GameObject* guard = nullptr;
    GameObject* barrier = nullptr;
    GameObject* holder = nullptr;  // inactive: components here never wake

    GameObject& tagged(const char* name, const char* tag) {
        GameObject& o = s.createObject(name);
        o.setTag(tag);
        return o;
    }

    // Builds a circular trigger of local radius 0.5. The world radius also depends on the scale of
    // the object, which the caller may change afterwards.
    GameObject& ring(const char* name, const char* tag, Vec3 at) {
        GameObject& o = tagged(name, tag);
        o.setPosition(at);
        auto& c = o.addComponent<CircleCollider2D>();
        c.radius = 0.5f;
        c.setTrigger(true);
        return o;
    }

    // Builds the scene by hand and then runs one frame, so each test starts with its components
    // awake and the frame counter at 1. References between components are filled in before that
    // frame, since start-up code may already use them.
    void SetUp() override {
        // Keeps Info lines only, so the exact-match counts in infoCount are not disturbed by
        // warnings or errors.
        engine.log().setSink([this](LogLevel level, std::string_view m) {
            if (level == LogLevel::Info) infos.emplace_back(m);
        });
        // Without gravity the ball stays where a test puts it. The one test that needs a real fall
        // turns gravity on again.
        engine.physics().setGravity({0, 0});

        cameraObj = &s.createObject("camera");
        cameraObj->addComponent<Camera>();
        cam = &cameraObj->addComponent<CameraManeger>();
        cam->distanceOfStationWithCamera = 3;
        cam->_smoothTime = 0.3f;
        // So high that the speed limit has no practical effect. The camera test lowers it for the
        // one case that checks the limit.
        cam->_maxSpeedOfLerp = 1e6f;

        Template marker = s.createTemplate("marker");
        marker.root()->addComponent<CollitionWithWall>();

        ballObj = &s.createObject("ball");
        ballObj->addComponent<RigidBody2D>();
        ballObj->addComponent<CircleCollider2D>().radius = 0.25f;
        ballObj->addComponent<SpriteRenderer>(&sprite).color = {1, 0, 0, 1};
        ballObj->addComponent<Animator>();
        auto& trail = ballObj->addComponent<ParticleSystem>();
        ball = &ballObj->addComponent<Ball>();
        ball->ballTrailer = &trail;
        ball->_speedOfMoveToTarget = 6;
        ball->_vFXOfBallCollisionWithWallTemplate = marker;
        cam->_ballCs = ball;

        dragArea = &s.createObject("drag area");
        // Starts inactive so that a later activeSelf() of true proves that the code under test
        // switched it on.
        dragArea->setActive(false);
        auto& gmObj = s.createObject("controller");
        gm = &gmObj.addComponent<GameManeger>();
        gm->_ballCs = ball;
        gm->_dragBtn = dragArea;
        // These four values fix the drag arithmetic. A pull of 1 moves the ball by 1 * 0.5 = 0.5,
        // launches with force 1 * 2 = 2, and gives the trajectory an alpha of (1 - 0.5) / (2 -
        // 0.5) = 1/3.
        gm->_pushforce = 2;
        gm->_ratioMoveBallInTrajectory = 0.5f;
        gm->_minDistance = 0.5f;
        gm->_maxDistance = 2;

        target = &ring("target", LevelDesigner::TARGET_TAG, {0.5f, 4, 0});
        target->setLocalScale({2, 2, 1});  // collider radius 0.5 drawn at 1
        auto& t = target->addComponent<Target>();
        GameObject& rot = s.createObject("rotator", target);
        rot.addComponent<Rotator>();
        gate = &s.createObject("gate", &rot);
        gate->setTag(LevelDesigner::SELECTED_GUARD_TAG);
        // A trigger at first, so the ball can pass through. Scoring makes it solid and retags it
        // as an ordinary guard.
        gate->addComponent<EdgeCollider2D>().setTrigger(true);
        gate->addComponent<Animator>();
        rot.getComponent<Rotator>()->selectedGuard = gate;
        t.activeRotator = &rot;

        station = &ring("station", LevelDesigner::STATION_TAG, {0, 0, 0});
        wallL = &tagged("left wall", LevelDesigner::WALL_L_TAG);
        wallR = &tagged("right wall", LevelDesigner::WALL_R_TAG);
        guard = &tagged("guard", LevelDesigner::GUARD_TAG);
        guard->addComponent<SpriteRenderer>(&sprite).color = {0, 0, 1, 1};
        barrier = &tagged("barrier", LevelDesigner::BARRIER_TAG);
        holder = &s.createObject("holder");
        // Switched off before any component is added. Components put here later therefore run no
        // start-up code, and tests must set their fields and static instances themselves.
        holder->setActive(false);

        frame();
    }

    // The static instances may point at components owned by this fixture's scene, which is
    // destroyed with the engine. Left set, they would dangle into the next test.
    void TearDown() override {
        LevelDesigner::Instance = nullptr;
        AdsManeger::instance = nullptr;
    }

    void frame() { engine.frame(kDt); }

    // A stand-in level whose only use is its current station.
    LevelDesigner& levelWithStation() {
        auto& ld = holder->addComponent<LevelDesigner>();
        ld.station = station;
        LevelDesigner::Instance = &ld;
        return ld;
    }

    // Calls the ball's contact handler directly, without a physics step, so a test controls the
    // exact order and number of strikes. The position matters only to tests that look at wall
    // markers.
    void strike(GameObject& o, Vec2 at = {}) {
        Collision c;
        c.other = &o;
        c.point = at;
        c.pointCount = 1;
        ball->onCollisionEnter(c);
    }

    // Plays one throw from launch to landing in the target; returns its points.
    int32_t throwInto(const std::string& contacts) {
        // Scoring leaves this flag set, and while it is set a guard strike does not clear the
        // counters. Without this line a 'G' in the second or a later throw would have no effect on
        // the points.
        ball->canMoveToTarget = false;  // the last glide has ended
        // A launch with zero force: the contacts and the landing are delivered by hand, so the
        // ball need not travel.
        ball->Add_force({0, 0});
        for (char c : contacts) {
            if (c == 'W') strike(*wallL, {-2, 1});
            if (c == 'B') strike(*barrier);
            if (c == 'G') strike(*guard);
        }
        // The previous landing turned this object into the station. The tag is put back so that
        // the same ring can be scored again.
        target->setTag(LevelDesigner::TARGET_TAG);
        ball->onTriggerEnter(*target);
        return ball->_newScoreReceive;
    }

    int infoCount(const std::string& line) const {
        int n = 0;
        for (const auto& l : infos) n += l == line;
        return n;
    }
};

}  // namespace

// ---- scoring ----

TEST_F(PlayTest, PointsAreStreakPlusOneTimesBouncesPlusOne) {
    // Throws run in sequence and E carries over, starting at 1. Clean: (1+1)*(0+1) = 2. Two walls:
    // (2+1)*(2+1) = 9. In "WGW" the guard clears both counters and one wall follows: (0+1)*(1+1) =
    // 2. Then barrier and wall: (1+1)*(2+1) = 6. Reordering the rows changes the expected points.
    struct Throw {
        const char* contacts;
        int32_t points, eAfter;
        const char* what;
    } run[] = {
        {"", 2, 2, "first clean throw: E 1, J 0"},
        {"WW", 9, 3, "two wall strikes"},
        {"WGW", 2, 1, "a guard strike zeroes E and the bounces before it"},
        {"BW", 6, 2, "barrier and wall both count"},
    };
    int32_t total = 0;
    for (const Throw& t : run) {
        EXPECT_EQ(throwInto(t.contacts), t.points) << t.what;
        EXPECT_EQ(ball->_excellentNumberShootHistory, t.eAfter) << t.what;
        total += t.points;
    }
    // The controller must have received each throw exactly once: 2 + 9 + 2 + 6 = 19 points over
    // four levels.
    EXPECT_EQ(gm->_score, total);
    EXPECT_EQ(gm->_numberLevel, 4);
}

TEST_F(PlayTest, GoalSoundFollowsTheStreakBeforeItGrows) {
    // The number in the goal sound is the streak at landing, before it is raised. It is 1 for the
    // first throw, 2 for the second, and 0 for the third because the guard strike has just cleared
    // it.
    auto& audio = s.createObject("audio").addComponent<AudioAndVibrationManeger>();
    for (const char* name : {"Goal sound 0", "Goal sound 1", "Goal sound 2", "Collosion with wall",
                             "Collosion with fail guard"}) {
        Sound snd;
        snd.name = name;
        snd.audioType = AudioType::Sound;
        audio._sounds.push_back(snd);
    }
    frame();  // the players are made on the audio manager's first frame
    // Drops what start-up recorded, so the list compared below holds only sounds started by the
    // three throws.
    rec.events.clear();
    throwInto("");
    throwInto("W");
    throwInto("G");
    std::vector<std::string> started;
    for (const auto& e : rec.events)
        if (e.kind == TraceEvent::Kind::AudioStart) started.push_back(e.name);
    EXPECT_EQ(started,
              (std::vector<std::string>{"Goal sound 1", "Collosion with wall", "Goal sound 2",
                                        "Collosion with fail guard", "Goal sound 0"}));
}

TEST_F(PlayTest, StreakStopsAtTen) {
    // The streak begins at 1, so nine clean throws bring it to 10. The tenth scores 10 + 1 = 11
    // without raising it, and two bounces then give (10+1)*(2+1) = 33.
    for (int i = 0; i < 9; ++i) throwInto("");
    EXPECT_EQ(ball->_excellentNumberShootHistory, 10);
    EXPECT_EQ(throwInto(""), 11);
    EXPECT_EQ(ball->_excellentNumberShootHistory, 10);
    EXPECT_EQ(throwInto("WW"), 33);
}

TEST_F(PlayTest, GuardStrikeWhileGlidingIntoTheTargetKeepsTheCounters) {
    // Both counters get non-zero values, so an unwanted reset would show. The same strike is then
    // repeated with the glide flag off to prove that the flag alone makes the difference.
    ball->_excellentNumberShootHistory = 4;
    ball->_jumpShootHistory = 2;
    ball->canMoveToTarget = true;
    strike(*guard);
    EXPECT_EQ(ball->_excellentNumberShootHistory, 4);
    EXPECT_EQ(ball->_jumpShootHistory, 2);
    ball->canMoveToTarget = false;
    strike(*guard);
    EXPECT_EQ(ball->_excellentNumberShootHistory, 0);
    EXPECT_EQ(ball->_jumpShootHistory, 0);
}

TEST_F(PlayTest, ScoringClosesTheGateAndTurnsTheTargetIntoTheStation) {
    throwInto("");
    EXPECT_TRUE(target->compareTag(LevelDesigner::STATION_TAG));
    EXPECT_TRUE(gate->compareTag(LevelDesigner::GUARD_TAG));
    EXPECT_FALSE(gate->getComponent<EdgeCollider2D>()->isTrigger());
    EXPECT_TRUE(ball->_rb->isKinematic());
    EXPECT_TRUE(ball->canMoveToTarget);
    // The glide goal is the centre of the ring, while the radius kept for the loss test is in
    // world units: 0.5 * scale 2 = 1.
    EXPECT_EQ(ball->_target_position, (Vec2{0.5f, 4}));
    EXPECT_FLOAT_EQ(ball->_stationYPositaion, 4);
    EXPECT_FLOAT_EQ(ball->_stationColliderRadius, 1) << "the world radius of the ring";
    EXPECT_FALSE(cam->_isShootedBall);
    EXPECT_EQ(rec.count(TraceEvent::Kind::Trigger, "Ball Go To Target"), 1);
    EXPECT_TRUE(dragArea->activeSelf());
    EXPECT_EQ(infoCount("new point is :2"), 1);
    EXPECT_EQ(infoCount("score is : 2"), 1);
}

TEST_F(PlayTest, EveryWallStrikeLeavesItsOwnMarker) {
    size_t before = s.objectCount();
    strike(*wallL, {-2.5f, 1});
    strike(*wallR, {2.5f, 2});
    ASSERT_EQ(s.objectCount(), before + 2);
    frame();
    std::vector<CollitionWithWall*> markers;
    // Markers are found by their component among the root objects. The left strike came first, so
    // markers[0] belongs to it; only the right wall's marker is expected to be turned by 180
    // degrees.
    for (GameObject* o : s.roots())
        if (auto* m = o->getComponent<CollitionWithWall>()) markers.push_back(m);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->gameObject().position(), (Vec3{-2.5f, 1, 0}));
    EXPECT_EQ(markers[1]->gameObject().position(), (Vec3{2.5f, 2, 0}));
    EXPECT_FLOAT_EQ(markers[1]->gameObject().rotation(), 180);
    EXPECT_EQ(ball->_jumpShootHistory, 2);
}

TEST_F(PlayTest, GateGuardIsPressedWhileTheBallPassesIt) {
    ball->onTriggerEnter(*gate);
    ball->onTriggerExit(*gate);
    std::vector<double> press;
    // Values are collected in order, so the test fails if the release comes before the press or if
    // either is sent twice.
    for (const auto& e : rec.events)
        if (e.kind == TraceEvent::Kind::Bool && e.name == "press") press.push_back(e.value);
    EXPECT_EQ(press, (std::vector<double>{1, 0}));
    EXPECT_TRUE(gate->compareTag(LevelDesigner::SELECTED_GUARD_TAG))
        << "passing the gate is not a score";
}

TEST_F(PlayTest, BallTakesTheNextColourWhenItsAnimationAsks) {
    EXPECT_TRUE(ball->ballTrailer->isPlaying()) << "stopped at creation, started by the controller";
    // Only stores the colour: the sprite stays red until the "changeColor" message arrives, and
    // then sprite and trail change together.
    ball->SetNextColor({0, 1, 0, 1});
    EXPECT_EQ(ball->color(), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(ballObj->sendMessage("changeColor"));
    EXPECT_EQ(ball->color(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(ball->ballTrailer->startColor(), (Color{0, 1, 0, 1}));
    EXPECT_FALSE(ball->ballTrailer->startColorFromGradient());
}

// ---- stations, loss and glide ----

TEST_F(PlayTest, BallLandingFromAboveMakesTheRingItsStationAndGlidesToItsCentre) {
    // The handler compares heights, so the ball is placed by hand above the ring's centre at y =
    // 0. The second half repeats the entry from y = -0.4.
    ballObj->setPosition({0.2f, 0.4f, 0});
    ball->_canCheckForLossing = true;
    ball->onTriggerEnter(*station);
    EXPECT_FALSE(ball->_canCheckForLossing);
    EXPECT_FLOAT_EQ(ball->_stationYPositaion, 0);
    EXPECT_FLOAT_EQ(ball->_stationColliderRadius, 0.5f);
    EXPECT_TRUE(ball->_rb->isKinematic());
    EXPECT_TRUE(ball->canMoveToTarget);
    EXPECT_TRUE(dragArea->activeSelf());
    EXPECT_EQ(infoCount("returned to station"), 1);

    // From below, the loss reference stays that of the ring the ball came from.
    ball->_stationYPositaion = -5;
    ballObj->setPosition({0, -0.4f, 0});
    ball->onTriggerEnter(*station);
    EXPECT_FLOAT_EQ(ball->_stationYPositaion, -5);
}

// Through the physics: the drop onto a ring and a throw straight up that falls back into it.
TEST_F(PlayTest, BallLaunchedStraightUpIsCaughtAgainByItsOwnStation) {
    engine.physics().setGravity({0, -9.81f});
    station->setPosition({0.2f, 0, 0});
    // The ball starts 2 units above the ring. The fall takes well under a second, so 120 frames
    // leave enough time for the catch and the glide to finish.
    ball->ResetOptions({0.2f, 0});
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(ballObj->position(), (Vec3{0.2f, 0, 0})) << "glided to the centre";
    EXPECT_TRUE(ball->_rb->isKinematic());
    EXPECT_EQ(infoCount("returned to station"), 1);

    ball->_excellentNumberShootHistory = 3;
    station->setTag(LevelDesigner::SHOOTER_TAG);  // as a release does
    ball->SetActiveRb(true);
    // A launch speed of 6 against 9.81 brings the ball back after about 2 * 6 / 9.81 = 1.2 s. The
    // 240 frames cover 4 s, enough for the flight, the catch and the glide.
    ball->Add_force({0, 6});
    bool armed = false;
    for (int i = 0; i < 240; ++i) {
        frame();
        // Remembers whether the flag was ever set. Landing clears it again, so a look after the
        // loop would miss it.
        armed = armed || ball->_canCheckForLossing;
    }
    EXPECT_TRUE(armed) << "leaving the ring switched the loss test on";
    EXPECT_TRUE(station->compareTag(LevelDesigner::STATION_TAG));
    EXPECT_EQ(ballObj->position(), (Vec3{0.2f, 0, 0}));
    EXPECT_EQ(infoCount("returned to station"), 2);
    EXPECT_EQ(infoCount("You Loss!!!"), 0);
    // Being caught by the ring it left is no score: the streak stays at 3 and no points are added,
    // but neither is it a loss.
    EXPECT_EQ(ball->_excellentNumberShootHistory, 3);
    EXPECT_EQ(gm->_score, 0);
}

TEST_F(PlayTest, LeavingTheStationArmsTheLossTestOnlyWhenLaunched) {
    // While dragging, the ball can be pulled out of the ring without having been thrown. The ring
    // is then marked as the shooter and no loss can be declared.
    gm->isDraging = true;
    ball->onTriggerExit(*station);
    EXPECT_TRUE(station->compareTag(LevelDesigner::SHOOTER_TAG));
    EXPECT_FALSE(ball->_canCheckForLossing);

    gm->isDraging = false;
    // The second exit starts from the shooter tag left by the first one. As the drag is over, it
    // counts as a launch: the ring becomes a station again and the loss test is armed.
    ball->onTriggerExit(*station);
    EXPECT_TRUE(station->compareTag(LevelDesigner::STATION_TAG));
    EXPECT_TRUE(ball->_canCheckForLossing);
}

TEST_F(PlayTest, LossFiresOnceStrictlyBelowTheLine) {
    // With something already scored, the loss takes its normal path. At the start level the ball
    // would be put back above the station instead.
    gm->_numberLevel = 1;
    cam->_canFollowBall = true;
    ball->SetActiveRb(false);
    ball->_stationYPositaion = 0;
    ball->_stationColliderRadius = 0.5f;  // line: 0 - 0.5 - 0.5 (diameter of the ball)
    ASSERT_FLOAT_EQ(ball->_ballColloderDiameter, 0.5f);
    ball->_canCheckForLossing = true;

    ballObj->setPosition({0, -1, 0});
    frame();
    EXPECT_TRUE(ball->_canCheckForLossing) << "exactly on the line is not lost";
    EXPECT_EQ(infoCount("You Loss!!!"), 0);

    // The line is at -1, so this is just past it. The second frame shows that the loss is reported
    // once although the ball is still below, because the first report disarmed the test.
    ballObj->setPosition({0, -1.001f, 0});
    frame();
    frame();
    EXPECT_FALSE(ball->_canCheckForLossing);
    EXPECT_EQ(infoCount("You Loss!!!"), 1);
    EXPECT_FALSE(cam->_canFollowBall);
}

TEST_F(PlayTest, GlideClosesAFixedFractionPerFrameThenSnaps) {
    ball->SetActiveRb(false);
    ballObj->setPosition({1, 1, 0});
    ball->_target_position = {0, 0};
    ball->canMoveToTarget = true;
    frame();  // k = 6 / 60 = 0.1
    EXPECT_NEAR(ballObj->position().x, 0.9f, 1e-5f);
    EXPECT_NEAR(ballObj->position().y, 0.9f, 1e-5f);
    EXPECT_TRUE(ball->canMoveToTarget);
    // The upper bound turns a glide that never ends into a failed test instead of an endless loop.
    for (int i = 0; i < 200 && ball->canMoveToTarget; ++i) frame();
    EXPECT_FALSE(ball->canMoveToTarget);
    EXPECT_EQ(ballObj->position(), (Vec3{0, 0, 0}));
    // Snapped once closer than 2 * 0.1: (0.9^n) * sqrt(2) < 0.2 first at n = 19.
    EXPECT_EQ(engine.time().frameCount(), 1u + 19u);
}

TEST_F(PlayTest, ResetOptionsDropsTheBallTwoUnitsAboveTheStationWithAFreshStreak) {
    // These fields are given values that differ from the expected ones, so the reset has to write
    // them. The radius is the exception: 0.7 must survive, since the call is given only a
    // position.
    ball->_excellentNumberShootHistory = 0;
    ball->_canCheckForLossing = true;
    ball->_stationColliderRadius = 0.7f;
    ball->ResetOptions({1, 3});
    EXPECT_EQ(ballObj->position(), (Vec3{1, 5, 0}));
    EXPECT_FALSE(ball->_rb->isKinematic());
    EXPECT_FALSE(ball->_canCheckForLossing);
    EXPECT_FLOAT_EQ(ball->_stationYPositaion, 3);
    EXPECT_FLOAT_EQ(ball->_stationColliderRadius, 0.7f);
    EXPECT_EQ(ball->_excellentNumberShootHistory, 1);
}

// ---- the run ----

TEST_F(PlayTest, BestScoreIsStoredOnlyWhenBeatenAndTheEffectPlaysOncePerRun) {
    // A device that has a best score of 5: a fresh controller loads it.
    settings.MemorySettingsStore::setInt(GameManeger::BEST_SCORE, 5);
    // This controller never wakes, so loadPrefs is called by hand. The one in the scene started
    // before the 5 was stored, which is why the same state is copied into it below.
    GameManeger& g = holder->addComponent<GameManeger>();
    g.loadPrefs();
    ASSERT_EQ(g._bestScore, 5);
    ASSERT_TRUE(g._canPlayBestRecordEfect);
    gm->_bestScore = 5;
    gm->_canPlayBestRecordEfect = true;

    gm->SuccessfulThrow(5);
    EXPECT_EQ(settings.writes, 0) << "equal is not a record";
    EXPECT_TRUE(gm->_canPlayBestRecordEfect);

    // The score goes from 5 to 6 and passes the best of 5. The next throw makes it 9 and is stored
    // too, but the effect has been used up until Restart allows it again.
    gm->SuccessfulThrow(1);
    EXPECT_FALSE(gm->_canPlayBestRecordEfect) << "record effect played";
    EXPECT_EQ(settings.getInt(GameManeger::BEST_SCORE, 0), 6);
    EXPECT_EQ(settings.saves, 1);

    gm->SuccessfulThrow(3);
    EXPECT_EQ(gm->_bestScore, 9);
    EXPECT_EQ(settings.getInt(GameManeger::BEST_SCORE, 0), 9);
    EXPECT_EQ(settings.saves, 2);
    EXPECT_EQ(gm->_numberLevel, 3);

    gm->Restart();
    EXPECT_TRUE(gm->_canPlayBestRecordEfect);
    EXPECT_EQ(gm->_score, 0);
    EXPECT_EQ(gm->_numberLevel, 0);
}

TEST_F(PlayTest, VeryFirstRunOnADeviceStoresEveryScoreWithoutTheEffect) {
    // Without a stored best score there is no record to celebrate, so the effect stays off. Each
    // new total, 2 and then 4, is still written and saved.
    ASSERT_FALSE(settings.hasKey(GameManeger::BEST_SCORE));
    EXPECT_FALSE(gm->_canPlayBestRecordEfect);
    gm->SuccessfulThrow(2);
    gm->SuccessfulThrow(2);
    EXPECT_EQ(settings.getInt(GameManeger::BEST_SCORE, 0), 4);
    EXPECT_EQ(settings.saves, 2);
    EXPECT_FALSE(gm->_canPlayBestRecordEfect);
}

TEST_F(PlayTest, FallOnTheStartLevelIsForgiven) {
    // Loss needs the current station to know where to put the ball back: with the ring at (1, 3)
    // it is dropped from y = 3 + 2 = 5.
    levelWithStation();
    station->setPosition({1, 3, 0});
    gm->_score = 0;
    ball->_excellentNumberShootHistory = 0;
    gm->Loss();
    EXPECT_EQ(ballObj->position(), (Vec3{1, 5, 0}));
    EXPECT_FALSE(ball->_rb->isKinematic());
    EXPECT_EQ(ball->_excellentNumberShootHistory, 1);
    EXPECT_TRUE(cam->_canFollowBall);
}

TEST_F(PlayTest, LossOffersTheContinueWhileTheCounterAllows) {
    levelWithStation();
    auto& ads = holder->addComponent<AdsManeger>();
    AdsManeger::instance = &ads;
    // The ad stays loaded for all three losses, so the counter is the only input that varies
    // between them.
    ads.isRewardAdLoaded = true;
    gm->_numberLevel = 2;
    ballObj->setPosition({4, 4, 0});
    // Pairs of the counter before and after a loss. At 0 it stays at 0 and does not turn negative.
    for (auto [before, after] : {std::pair{2, 1}, {1, 0}, {0, 0}}) {
        ads.numberOfCanShowRewardAdAfterEveryLoss = before;
        cam->_canFollowBall = true;
        gm->Loss();
        EXPECT_EQ(ads.numberOfCanShowRewardAdAfterEveryLoss, after) << before;
        EXPECT_FALSE(cam->_canFollowBall);
    }
    EXPECT_EQ(ballObj->position(), (Vec3{4, 4, 0})) << "no reset once something was scored";

    // Continuing puts the ball 2 above the station and the camera 3 above it, the configured
    // distance. The level count is kept, unlike in Restart.
    gm->ContinueAfterLoss();
    EXPECT_EQ(ballObj->position(), (Vec3{0, 2, 0}));
    EXPECT_EQ(cameraObj->position(), (Vec3{0, 3, -10}));
    EXPECT_FALSE(cam->_canFollowBall);
    EXPECT_EQ(gm->_numberLevel, 2);
}

TEST_F(PlayTest, RestartWhilePausedRunsAgainAtFullSpeed) {
    gm->_score = 12;
    gm->_numberLevel = 3;
    cam->_canFollowBall = true;
    cameraObj->setPosition({0, 8, -10});
    // Pausing stops time by setting its scale to 0, so a restart that forgot to restore it would
    // leave the new run frozen.
    gm->Pause();
    EXPECT_EQ(engine.time().timeScale(), 0);
    gm->Restart();
    EXPECT_EQ(engine.time().timeScale(), 1);
    EXPECT_EQ(gm->_score, 0);
    EXPECT_EQ(gm->_numberLevel, 0);
    EXPECT_FALSE(cam->_canFollowBall);
    EXPECT_EQ(cameraObj->position(), (Vec3{0, 0, -10}));
}

// ---- drag and shoot ----

// The camera sees 8 units over 2048 pixels: 256 pixels a unit, the screen centre at (0, 0),
// so the pulls below convert exactly.
TEST_F(PlayTest, DragPullsTheBallBackAndReleaseLaunchesOnlyBeyondTheMinimum) {
    levelWithStation();
    engine.setScreenSize({1024, 2048});
    // This is half the visible height, hence 8 units in all.
    cameraObj->getComponent<Camera>()->orthographicSize = 4;
    auto pointerAt = [&](float wx, float wy) {
        // Converts world units to pixels around the centre (512, 1024). A pull of 1 down, for
        // example, puts the pointer at y = 1024 - 256 = 768.
        engine.input().pointerMove({512 + wx * 256, 1024 + wy * 256});
    };
    struct Case {
        float pullDown;
        bool launched;
        float alpha;
        const char* what;
    } cases[] = {
        {0, false, 0, "a tap"},
        {0.5f, false, 0, "exactly the minimum"},
        {1, true, 1.0f / 3, "a pull between the limits"},
        {4, true, 1, "beyond the maximum: clamped"},
    };
    for (const Case& c : cases) {
        // Each release changes these four states, so they are put back before the next case.
        // Otherwise a result could be left over from the case before.
        station->setTag(LevelDesigner::STATION_TAG);
        dragArea->setActive(true);
        cam->_canFollowBall = false;
        ball->canMoveToTarget = false;
        pointerAt(0, 0);
        ASSERT_TRUE(gm->gameObject().sendMessage("OnDragStart"));
        EXPECT_TRUE(gm->isDraging);
        EXPECT_TRUE(ball->_rb->isKinematic());
        pointerAt(0, -c.pullDown);
        gm->onDraging();
        // The clamp to _maxDistance: a pull of 4 counts as 2, which puts the ball at -1 and gives
        // a force of 4. Heights are measured from the station's centre at 0, not from where the
        // last case left the ball.
        float d = std::min(c.pullDown, 2.0f);
        EXPECT_NEAR(gm->_distance, d, 1e-4f) << c.what;
        EXPECT_NEAR(gm->_colorAlphaOfTrajectory, c.alpha, 1e-4f) << c.what;
        EXPECT_NEAR(ballObj->position().y, -0.5f * d, 1e-4f) << c.what;
        EXPECT_NEAR(gm->_force.y, 2 * d, 1e-4f) << c.what << ": pulled down, launched up";

        ASSERT_TRUE(gm->gameObject().sendMessage("OnDragEnd"));
        EXPECT_FALSE(gm->isDraging);
        EXPECT_TRUE(cam->_canFollowBall) << c.what << ": following in both cases";
        EXPECT_EQ(station->compareTag(LevelDesigner::SHOOTER_TAG), c.launched) << c.what;
        // A release that is too short leaves the drag area on for another try and sends the ball
        // gliding back. A launch switches the area off and hands the ball to the physics.
        EXPECT_EQ(dragArea->activeSelf(), !c.launched) << c.what;
        EXPECT_EQ(ball->canMoveToTarget, !c.launched) << c.what;
        EXPECT_EQ(ball->_rb->isKinematic(), !c.launched) << c.what;
        if (c.launched) {
            // The launch speed equals the computed force, so a pull of 1 gives 2 units a second
            // upwards.
            EXPECT_NEAR(ball->_rb->velocity().y, 2 * d, 1e-4f) << c.what;
            EXPECT_TRUE(cam->_isShootedBall);
        }
    }
}

// ---- camera ----

TEST_F(PlayTest, CameraFollowsOnlyWhenAskedAndOnlyVertically) {
    ball->SetActiveRb(false);
    ballObj->setPosition({2, 5, 0});
    frame();
    EXPECT_EQ(cameraObj->position(), (Vec3{0, 0, -10})) << "following off";

    cam->_canFollowBall = true;
    // Read from the engine, because the expected path must be computed with the same step that the
    // camera uses.
    const float step = engine.time().fixedDeltaTime();
    struct Case {
        bool shot;
        float maxSpeed;
        float goalY;
        const char* what;
    } cases[] = {
        {false, 1e6f, 5 + 3, "at rest: the ball sits below the centre"},
        {true, 1e6f, 5, "in flight: the ball itself"},
        {false, 60, 5 + 3, "the speed limit is scaled by the step once more"},
    };
    // The cases build on each other: the camera's position and velocity carry over, so each
    // expected path starts from the state the previous case left.
    for (const Case& c : cases) {
        cam->_isShootedBall = c.shot;
        cam->_maxSpeedOfLerp = c.maxSpeed;
        Vec3 expected = cameraObj->position();
        // A copy, since smoothDamp updates the velocity it is given. The copy carries the speed
        // from the first step into the second without touching the camera's own value.
        Vec3 v = cam->_velocity;
        for (int i = 0; i < 2; ++i)  // two physics steps in a 1/60 s frame
            expected = smoothDamp(expected, {0, c.goalY, -10}, v, 0.3f, c.maxSpeed * step, step);
        frame();
        EXPECT_NEAR(cameraObj->position().y, expected.y, 1e-5f) << c.what;
        // The ball is at x = 2 throughout, so a camera that followed it sideways would fail here.
        EXPECT_EQ(cameraObj->position().x, 0) << c.what;
        EXPECT_EQ(cameraObj->position().z, -10) << c.what;
        EXPECT_FLOAT_EQ(cam->_nextPointToLerp.y, c.goalY) << c.what;
    }

    Vec3 v = cam->_velocity;
    // A direct jump to y = 2 + 3 = 5 that ignores the station's x. The smoothing velocity is left
    // as it was, so later following starts with that speed.
    cam->SetPositionRelativeToStationPosition({1, 2});
    EXPECT_EQ(cameraObj->position(), (Vec3{0, 5, -10}));
    EXPECT_EQ(cam->_velocity, v);
}
