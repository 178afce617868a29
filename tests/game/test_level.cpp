// Step validation, the random utilities, level progression and the draws of one level set-up.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/aim/Trajectory.h"
#include "game/level/LevelDesigner.h"
#include "game/level/RandomUtils.h"
#include "game/play/Ball.h"
#include "game/play/CameraManeger.h"
#include "game/targets/Barrier.h"
#include "game/targets/DottedLine.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

using namespace platform;

namespace {

// One log message. The defaulted comparison lets a whole vector of them be checked at once, so
// count, order, level and text must all agree.
struct Line {
    LogLevel level;
    std::string text;
    bool operator==(const Line&) const = default;
};

// Counts the quit requests the engine traces. A flag such as quitRequested cannot tell one request
// from several, and the validation cases check the exact number.
struct QuitCounter : Recorder {
    int quits = 0;
    void record(const TraceEvent& e) override {
        if (e.kind == TraceEvent::Kind::Quit) ++quits;
    }
};

// Raw value that Random::range(0, n) maps to k.
uint32_t rawFor(int k, int n) {
    // Splits the 32-bit range into n equal parts and takes the middle of part k, so rounding at
    // the edges cannot shift the pick. For k = 1, n = 2 that is 0x80000000 + 0x40000000 =
    // 0xC0000000. The shift is done in 64 bits because k << 32 does not fit in 32.
    return static_cast<uint32_t>((static_cast<uint64_t>(k) << 32) / static_cast<uint64_t>(n) +
                                 (1ull << 32) / static_cast<uint64_t>(n) / 2);
}
// The two ends and the middle of the raw range: kLow picks the first index or the minimum, kHigh
// the last index or the maximum.
constexpr uint32_t kLow = 0, kHigh = 0xFFFFFFFFu, kMid = 0x80000000u;

// Plays back a script of raw values, then a fixed one; counts the draws.
struct Scripted : RandomSource {
    std::deque<uint32_t> script;
    // Handed out once the script is empty, so a test need only script the draws whose result it
    // cares about.
    uint32_t after = kLow;
    int draws = 0;
    uint32_t next() override {
        // Counted before the script is looked at, so scripted and fallback draws both add to the
        // total.
        ++draws;
        if (script.empty()) return after;
        uint32_t v = script.front();
        script.pop_front();
        return v;
    }
};

// The smallest step that passes validation: one guard type, one non-zero speed, and equal target
// heights. Barrier and glide stay at their defaults, which validation accepts without a message,
// as the "clean step" case shows.
Step validStep(int startFrom, std::string name = "") {
    Step s;
    s.name = std::move(name);
    s.startFrom = startFrom;
    s.has2Guard = true;
    s.rotateSpeeds = {90};
    s.minHeightOfPositionTarget = s.maxHeightOfPositionTarget = 0.5f;
    return s;
}

}  // namespace

// ---------------- validation ----------------

struct ValidationCase {
    // One list of steps with the messages it must give, in order, and the number of quit requests.
    // In the table that number equals the count of errors; a warning requests no quit.
    const char* what;
    std::vector<Step> steps;
    std::vector<Line> lines;
    int quits;
};

TEST(LevelDesignerValidation, ReportsEveryFaultWithItsExactMessage) {
    const LogLevel E = LogLevel::Error, W = LogLevel::Warning;
    // Starts from a valid step and applies the edit, so the messages a case expects come from its
    // edit, its start value or its name and from nothing else.
    auto step = [](int from, const char* name, auto edit) {
        Step s = validStep(from, name);
        edit(s);
        return s;
    };
    auto same = [](Step&) {};
    // Shared by two cases: the designer gives the same text whether leftover sizes or a leftover
    // move probability contradict a barrier set to never.
    const std::string barrierWarning =
        "If you want to exist Barrier in Solo step!, you have to set the "
        "\"Probability_of_barrier_existence\" status other than \"never\".\n\n\nOtherwise, if you "
        "want to fix this warning, you have to set the value as follows in Solo step : \n  set "
        "size of \"barrierSizes\" to 0 \n  set \"probabilityOfCanScaleBarrier\" to never \n  set "
        "\"ProbabilityOfCanMoveBarrier\" to never \n\n\n";
    // Switches on a glide that is valid by itself: a probability above never, a non-zero extent
    // and one non-zero smoothing time. Cases then break one part of it after the call.
    auto glide = [](Step& s) {
        s.ProbabilityValueOfIsMoveTarget = Probability::medium;
        s.maxRangeOfSpaceMove = {0.5f, 0.5f};
        s.smoothTimesForMove = {0.5f};
    };
    // Switches on a valid barrier. Its scaling value is left alone, which is accepted as long as
    // the barrier's scaling probability stays at never.
    auto barrier = [](Step& s) {
        s.probabilityOfBarrierExistence = Probability::few;
        s.barrierSizes = {0.75f};
    };

    std::vector<ValidationCase> cases = {
        {"empty list",
         {},
         {{E, "steps is null! >> Make at least one step: in the inspector window >> Steps array"}},
         1},
        {"clean step", {step(1, "Solo", same)}, {}, 0},
        {"blank first step starting at 0",
         {step(0, " \t", same)},
         {{E, " value of \"start_from\" should not be other than 1 in \"steps[0]\""}},
         1},
        {"named first step starting at 2",
         {step(2, "Solo", same)},
         {{E, " value of \"start_from\" should not be other than 1 in \"Solo\" step!"}},
         1},
        {"blank third step, fourth repeats its start",
         {step(1, "A", same), step(2, "B", same), step(3, "   ", same), step(3, "D", same)},
         {{E, " start_From at D step <= start_From at step 2 step!"}},
         1},
        {"no guard, speeds with zeros",
         {step(1, "Solo",
               [](Step& s) {
                   // The other guard flags are off in a valid step, so clearing this one leaves no
                   // guard type at all. Each zero speed is reported with its own index, which
                   // makes three errors and three quits.
                   s.has2Guard = false;
                   s.rotateSpeeds = {5, 0, 0, -40};
               })},
         {{E, "In Step: Solo, at least one type of guard must be selected"},
          {E, "rotateSpeeds[1] should not be 0"},
          {E, "rotateSpeeds[2] should not be 0"}},
         3},
        {"no speed",
         {step(1, "Solo", [](Step& s) { s.rotateSpeeds.clear(); })},
         {{E,
           " At least one \" speed \" for rotation must be created in the rotateSpeeds array! "}},
         1},
        {"barrier never but sizes set (one of them 0)",
         {step(1, "Solo",
               [](Step& s) {
                   // The zero size gets no error of its own: with the barrier at never the sizes
                   // are not checked one by one, and the single warning covers them.
                   s.barrierSizes = {0.5f, 0};
               })},
         {{W, barrierWarning}},
         0},
        {"barrier never but can move",
         {step(1, "Solo", [](Step& s) { s.ProbabilityOfCanMoveBarrier = Probability::always; })},
         {{W, barrierWarning}},
         0},
        {"barrier possible, no pulse, scaling value 0", {step(1, "Solo", barrier)}, {}, 0},
        {"barrier possible with every fault",
         {step(1, "Solo",
               [&](Step& s) {
                   // Order matters: barrier(s) fills in a size, so the clear has to come after it.
                   // Raising the scaling probability is what turns the untouched scaling value of
                   // 0 into an error.
                   barrier(s);
                   s.minHeightBarrier = 0.4f;
                   s.maxHeightBarrier = 0.3f;
                   s.barrierSizes.clear();
                   s.probabilityOfCanScaleBarrier = Probability::mostly;
               })},
         {{E,
           " Error :: size of \"minHeightBarrier\" should not be bigger \"maxHeightBarrier\" in : "
           "Solo step! "},
          {E,
           " Error ::  Length of \"barrierSizes\" array is 0 in : Solo step! , at least one size "
           "must be seted"},
          {E, " Error :: size of \"scaling_value\" should not be 0 in : Solo  step!"}},
         3},
        {"barrier size 0, tiny size accepted",
         {step(1, "Solo",
               [&](Step& s) {
                   barrier(s);
                   // The zero test is on the size itself with no generous margin: 0.0001 passes
                   // and entry 1 alone is reported.
                   s.barrierSizes = {0.0001f, 0, 0.5f};
               })},
         {{E, " Error :: size of barrierSizes[1] is 0 in : Solo step! "}},
         1},
        {"glide with zero extent still checks the times",
         {step(1, "Solo",
               [&](Step& s) {
                   glide(s);
                   // An extent of 9e-6 counts as zero, while the 2e-5 of the next case does not.
                   // The minimum of 2 lies outside 0 to 1 but brings no message, so a zero extent
                   // skips the range tests; the smoothing times are still checked.
                   s.maxRangeOfSpaceMove = {9e-6f, 0};
                   s.minRangeOfSpaceMove = {2, 2};
                   s.smoothTimesForMove.clear();
               })},
         {{E, "maxRangeOfSpaceMove value should not be (0,0) in Solo step!"},
          {E,
           " Error ::  Length of \"smoothTimesForMove\" array is 0 in : Solo step! , at least one "
           "element must be seted"}},
         2},
        {"glide with a tiny but non-zero extent",
         {step(1, "Solo",
               [&](Step& s) {
                   glide(s);
                   s.maxRangeOfSpaceMove = {2e-5f, 0};
               })},
         {},
         0},
        {"glide bound above 1 hides the order test",
         {step(1, "Solo",
               [&](Step& s) {
                   glide(s);
                   // 1.5 breaks both the 0 to 1 limit and the order against the maximum of 1, yet
                   // one message comes out: the order is tested only when the limits hold. The
                   // zero smoothing time is reported in either case.
                   s.minRangeOfSpaceMove = {1.5f, 0};
                   s.maxRangeOfSpaceMove = {1, 1};
                   s.smoothTimesForMove = {0.5f, 0};
               })},
         {{E,
           " The values \u200B\u200Bof minRangeOfSpaceMove , maxRangeOfSpaceMove must be between 0 "
           "and 1 in  Solo step!"},
          {E, "smoothTimesForMove[1] should not be 0"}},
         2},
        {"glide bounds out of order",
         {step(1, "Solo",
               [&](Step& s) {
                   glide(s);
                   // One axis is enough: x is in order (0.2 against 0.5) and y is not (0.6 against
                   // 0.5).
                   s.minRangeOfSpaceMove = {0.2f, 0.6f};
               })},
         {{E, "minRangeOfSpaceMove should not be bigger than maxRangeOfSpaceMove in Solo step!"}},
         1},
        {"glide never but an extent set",
         {step(1, "Solo",
               [](Step& s) {
                   // With the glide at never, the leftover extent gives a warning without a quit,
                   // and the smoothing time of 0 is not looked at.
                   s.maxRangeOfSpaceMove = {0.3f, 0};
                   s.smoothTimesForMove = {0};
               })},
         {{W,
           "If you want to move in Solo step! , you have to set the \"probability\" status other "
           "than \"never\".   If you do not want it to exist, you will need to change the "
           "\"maxRangeOfSpaceMove\" value to zero to clear this Warning."}},
         0},
        {"equal bounds everywhere",
         {step(1, "Solo",
               [&](Step& s) {
                   barrier(s);
                   glide(s);
                   // A minimum equal to its maximum is a valid way to fix a value, so the order
                   // tests must stay strict comparisons. The target heights of a valid step are
                   // equal as well.
                   s.minHeightBarrier = s.maxHeightBarrier = 0.2f;
                   s.minRangeOfSpaceMove = s.maxRangeOfSpaceMove;
               })},
         {},
         0},
        {"target heights out of order",
         {step(1, "Solo", [](Step& s) { s.minHeightOfPositionTarget = 0.6f; })},
         {{E,
           " \"minHeightOfPositionTarget\" should not be bigger \"maxHeightOfPositionTarget\" "
           "Solo step!"}},
         1},
        {"faults of one step come in test order, after the list-wide one",
         {step(5, "X",
               [&](Step& s) {
                   // One fault in each group of tests, to pin their order: start value of the
                   // list, guards, speeds, barrier, glide, target height. The extent of zero hides
                   // the glide's range tests here too.
                   s.has2Guard = false;
                   s.rotateSpeeds = {0};
                   barrier(s);
                   s.barrierSizes = {0};
                   glide(s);
                   s.maxRangeOfSpaceMove = {};
                   s.minHeightOfPositionTarget = 1;
               })},
         {{E, " value of \"start_from\" should not be other than 1 in \"X\" step!"},
          {E, "In Step: X, at least one type of guard must be selected"},
          {E, "rotateSpeeds[0] should not be 0"},
          {E, " Error :: size of barrierSizes[0] is 0 in : X step! "},
          {E, "maxRangeOfSpaceMove value should not be (0,0) in X step!"},
          {E,
           " \"minHeightOfPositionTarget\" should not be bigger \"maxHeightOfPositionTarget\" X "
           "step!"}},
         6},
    };

    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the engine, which gets a pointer to it through the services; being
        // destroyed in reverse order, the engine goes first.
        QuitCounter quits;
        EngineServices services;
        services.recorder = &quits;
        Engine e(services);
        std::vector<Line> lines;
        e.log().setSink([&](LogLevel l, std::string_view m) {
            lines.push_back({l, std::string(m)});
        });
        auto& ld = e.scene().createObject("Level").addComponent<LevelDesigner>();
        // The steps are set and the check is called directly, without running a frame, so the
        // messages collected belong to this one call.
        ld._steps = c.steps;
        ld.checkDataOfSteps();
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(quits.quits, c.quits);
        // Cases that only warn must leave the game running, so the request is expected exactly
        // when at least one error was.
        EXPECT_EQ(e.quitRequested(), c.quits > 0);
    }
}

TEST(LevelDesignerValidation, NamesBlankStepsByIndexAndKeepsOthers) {
    Engine e;
    // The first step starts at 0, which is reported as an error. The messages are beside the point
    // here, and the names must be filled in despite the fault.
    e.log().setSink([](LogLevel, std::string_view) {});
    auto& ld = e.scene().createObject("Level").addComponent<LevelDesigner>();
    ld._steps = {validStep(0, ""), validStep(2, "Kept "), validStep(3, "\xC2\xA0 \xE3\x80\x80")};
    ld.checkDataOfSteps();
    EXPECT_EQ(ld._steps[0].name, "step 0");
    // The trailing blank stays: a name with something visible in it is kept as it is, not trimmed.
    EXPECT_EQ(ld._steps[1].name, "Kept ");
    EXPECT_EQ(ld._steps[2].name, "step 2");  // no-break and ideographic spaces are blank too
}

// ---------------- random utilities ----------------

class RandomUtilsTest : public ::testing::Test {
  protected:
    // Puts the scripted source behind the Random before each test. A test that wants real
    // randomness hands over nullptr, which returns the Random to its own generator.
    void SetUp() override { random.setSource(&source); }
    Random random{7};
    Scripted source;
};

TEST_F(RandomUtilsTest, UnRepeatTakesFromAShrinkingPool) {
    source.after = kLow;
    // Index 0 of what is left is taken each time: 0 from 0..4, then 1 from 1..4, then 2. With
    // kHigh the last one goes each time, giving 4, 3, 2.
    EXPECT_EQ(RandomUtils::RandomUnRepeat(random, 5, 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(source.draws, 3);
    source.after = kHigh;
    EXPECT_EQ(RandomUtils::RandomUnRepeat(random, 5, 3), (std::vector<int32_t>{4, 3, 2}));
    // Middle picks: pool 0..4, take index 2 -> 2; pool 0,1,3,4, index 2 -> 3.
    source.script = {rawFor(2, 5), rawFor(2, 4)};
    EXPECT_EQ(RandomUtils::RandomUnRepeat(random, 5, 2), (std::vector<int32_t>{2, 3}));

    source.draws = 0;
    // A pool of one still costs a draw although the result is certain, while asking for no numbers
    // costs none. Scripts that list draws one by one depend on both.
    EXPECT_EQ(RandomUtils::RandomUnRepeat(random, 1, 1), (std::vector<int32_t>{0}));
    EXPECT_EQ(source.draws, 1);
    EXPECT_TRUE(RandomUtils::RandomUnRepeat(random, 3, 0).empty());
    EXPECT_EQ(source.draws, 1);

    random.setSource(nullptr);
    for (int i = 0; i < 200; ++i) {
        auto perm = RandomUtils::RandomUnRepeat(random, 4, 4);
        // All four of four must come out as some permutation; sorting removes the order so that a
        // repeat or a gap would show.
        std::sort(perm.begin(), perm.end());
        ASSERT_EQ(perm, (std::vector<int32_t>{0, 1, 2, 3}));
        auto two = RandomUtils::RandomUnRepeat(random, 6, 2);
        ASSERT_NE(two[0], two[1]);
        ASSERT_TRUE(two[0] >= 0 && two[0] < 6 && two[1] >= 0 && two[1] < 6);
    }
}

TEST_F(RandomUtilsTest, UnRepeatBeyondThePoolThrowsAfterTheDrawsItCouldMake) {
    // The pool is not measured against the count beforehand: two draws empty it and the third pick
    // throws. An empty pool and a negative count throw before drawing, so the total stays at 2.
    EXPECT_THROW(RandomUtils::RandomUnRepeat(random, 2, 3), std::out_of_range);
    EXPECT_EQ(source.draws, 2);
    EXPECT_THROW(RandomUtils::RandomUnRepeat(random, 0, 1), std::out_of_range);
    EXPECT_THROW(RandomUtils::RandomUnRepeat(random, 3, -1), std::out_of_range);
    EXPECT_EQ(source.draws, 2);
}

// Maps a drawn index to a yes: few is index 0 of 4, medium index 0 of 2, and mostly indices 0 to 2
// of 4. Each costs one draw.
TEST_F(RandomUtilsTest, ProbabilityTables) {
    struct Case {
        Probability p;
        int index, of;
        bool expected;
    };
    const Case cases[] = {
        {Probability::few, 0, 4, true},     {Probability::few, 1, 4, false},
        {Probability::few, 3, 4, false},    {Probability::medium, 0, 2, true},
        {Probability::medium, 1, 2, false}, {Probability::mostly, 0, 4, true},
        {Probability::mostly, 2, 4, true},  {Probability::mostly, 3, 4, false},
    };
    for (const Case& c : cases) {
        source.script = {rawFor(c.index, c.of)};
        source.draws = 0;
        EXPECT_EQ(RandomUtils::RandomProbabilityTrue(random, c.p), c.expected)
            << static_cast<int>(c.p) << " index " << c.index;
        EXPECT_EQ(source.draws, 1);
    }
    // never and always are settled without a draw, so setting a step's probability to one of them
    // shortens the sequence of draws for the rest of the level.
    source.draws = 0;
    EXPECT_FALSE(RandomUtils::RandomProbabilityTrue(random, Probability::never));
    EXPECT_TRUE(RandomUtils::RandomProbabilityTrue(random, Probability::always));
    EXPECT_EQ(source.draws, 0);
    // 60 matches none of the enumerators; it must be refused, not rounded to the nearest one.
    EXPECT_THROW(RandomUtils::RandomProbabilityTrue(random, static_cast<Probability>(60)),
                 std::invalid_argument);

    random.setSource(nullptr);
    for (Probability p : {Probability::few, Probability::medium, Probability::mostly}) {
        int hits = 0;
        for (int i = 0; i < 20000; ++i) hits += RandomUtils::RandomProbabilityTrue(random, p);
        // Each enumerator's number is its percentage. 20000 tries divided by 200 give a percentage
        // too, with a spread of about 0.35 points, so the margin of 2 leaves ample room for
        // chance.
        EXPECT_NEAR(hits / 200.0, static_cast<double>(p), 2.0);
    }
}

TEST_F(RandomUtilsTest, SignIsDrawnAfterTheMagnitude) {
    // The order shows in the result: kHigh as magnitude gives 10 and index 0 as sign gives plus.
    // Were the sign drawn first, kHigh would mean minus and the second value a quarter of the way
    // up, so -2.5.
    source.script = {kHigh, rawFor(0, 2)};
    EXPECT_EQ(RandomUtils::RandomWithSignRandom(random, 0, 10), 10);
    source.script = {kLow, rawFor(1, 2)};
    EXPECT_EQ(RandomUtils::RandomWithSignRandom(random, 3, 10), -3);
    source.script = {kMid, rawFor(1, 2)};
    // Equal bounds fix the magnitude at 2, which leaves the sign as the one thing to choose.
    EXPECT_EQ(RandomUtils::RandomWithSignRandom(random, 2, 2), -2);
    EXPECT_EQ(RandomUtils::RandomWithSignRandom(random, 0, 0), 0);
}

// ---------------- level progression ----------------

namespace {

// Sizes are in pixels, and 100 of them make one world unit in these tests: the 200 pixel ring is 2
// units tall.
Sprite sprite(float w, float h) {
    Sprite s;
    s.sizePixels = {w, h};
    return s;
}

// Four distinct colours, as many as the largest ring has guards, so comparing colours is enough to
// tell guards apart and a four-guard ring uses each colour once.
const Color kPalette[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};

// The scene the level designer expects, built by hand: a 5-unit half-height view at aspect 0.5,
// so W = (2.5, 5); rings 2 units tall, guards 1 x 0.5, barrier 2 x 0.4 at a template scale of
// (1, 1.5).
struct LevelScene {
    // The sprites and the random source are declared before the engine on purpose. Members are
    // destroyed in reverse order, so what the renderers and the engine's Random point at outlives
    // them.
    Sprite ringSprite = sprite(200, 200);
    Sprite guardSprite = sprite(100, 50);
    Sprite barrierSprite = sprite(200, 40);
    Scripted source;
    Engine e;
    std::vector<Line> lines;
    // Plain pointers into the engine's scene; they are good only while the engine lives and the
    // object has not been destroyed.
    LevelDesigner* ld = nullptr;
    Ball* ball = nullptr;
    Trajectory* trajectory = nullptr;
    GameObject* environment = nullptr;
    GameObject* wallL = nullptr;
    GameObject* wallR = nullptr;
    GameObject* catcher = nullptr;

    explicit LevelScene(std::vector<Step> steps) {
        // 500 by 1000 gives the aspect of 0.5; with an orthographic size of 5 the half-width
        // becomes 2.5, the base of the positions and spaces the tests work out.
        e.setScreenSize({500, 1000});
        e.log().setSink([&](LogLevel l, std::string_view m) {
            lines.push_back({l, std::string(m)});
        });
        Scene& s = e.scene();
        GameObject& cam = s.createObject("Main Camera");
        cam.setPosition({0, 0, -10});
        cam.addComponent<Camera>().orthographicSize = 5;
        cam.addComponent<CameraManeger>().distanceOfStationWithCamera = 2;

        Template barrier = s.createTemplate("Barrier");
        barrier.root()->setTag(LevelDesigner::BARRIER_TAG);
        // The stretch of 1.5 in height must find its way into the barrier's real size: 0.4 units
        // of sprite become 0.6 at size 1.
        barrier.root()->setLocalScale({1, 1.5f, 1});
        barrier.root()->addComponent<SpriteRenderer>(&barrierSprite);
        Barrier& b = barrier.root()->addComponent<Barrier>();
        b._scalingSpeed = 1;

        Template ring = s.createTemplate("Ring");
        ring.root()->addComponent<SpriteRenderer>(&ringSprite);
        ring.root()->addComponent<CircleCollider2D>().setTrigger(true);
        Target& t = ring.root()->addComponent<Target>();
        t.setObstacleTemplate(Barrier::kind, barrier);
        GameObject* rotators[3];
        const char* names[3] = {"Rotator90", "Rotator120", "Rotator180"};
        // Runs parallel to the names: a rotator's number is the angle between its guards, so 90,
        // 120 and 180 degrees go with 4, 3 and 2 guards.
        const int guards[3] = {4, 3, 2};
        for (int r = 0; r < 3; ++r) {
            GameObject& rot = s.createObject(names[r], ring.root());
            // All three start inactive; setting up a level switches on the one with the chosen
            // number of guards.
            rot.setActive(false);
            rot.addComponent<Rotator>();
            for (int g = 0; g < guards[r]; ++g) {
                GameObject& guard = s.createObject("Guard " + std::to_string(g), &rot);
                guard.setTag(LevelDesigner::GUARD_TAG);
                guard.addComponent<SpriteRenderer>(&guardSprite);
                guard.addComponent<EdgeCollider2D>();
            }
            rotators[r] = &rot;
        }
        // These point at the template's own children. Each copied ring has to end up with pointers
        // to its own rotators instead, which the first level's test checks.
        t._rotator90 = rotators[0];
        t._rotator120 = rotators[1];
        t._rotator180 = rotators[2];

        environment = &s.createObject("Environment");
        wallL = &s.createObject("Wall L");
        wallR = &s.createObject("Wall R");
        catcher = &s.createObject("Ball Pauseder");
        GameObject& parent = s.createObject("Targets");
        GameObject& ballObj = s.createObject("Ball");
        ballObj.addComponent<SpriteRenderer>();
        ball = &ballObj.addComponent<Ball>();
        s.createObject("Dotted line").addComponent<DottedLine>();
        trajectory = &s.createObject("Trajectory").addComponent<Trajectory>();

        // Nothing of the level is set up in this constructor. The designer's fields are filled
        // first, and the first frame run by a test then does the creation with everything in
        // place.
        ld = &s.createObject("Level").addComponent<LevelDesigner>();
        ld->_steps = std::move(steps);
        ld->_gameObjectsColor.assign(std::begin(kPalette), std::end(kPalette));
        ld->_ballCs = ball;
        ld->_trajectoryCs = trajectory;
        ld->_environment = environment;
        ld->_wall_L = wallL;
        ld->_wall_R = wallR;
        ld->_ballPauseder = catcher;
        ld->targetTemplate = ring;
        ld->targetParent = &parent;
        // Set before the first frame, so the draws of the first level are scripted and counted as
        // well. Tests that count a later level reset the counter first.
        e.random().setSource(&source);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1 / 60.f);
    }
    // Dereferences without a check, so the object must be one of the rings.
    Target& ringOf(GameObject* o) { return *o->getComponent<Target>(); }
    static Color colorOf(GameObject* o) { return o->getComponent<SpriteRenderer>()->color; }
};

// A step with two or three guards to choose from and with barrier and glide left at never, for
// tests about the rings' roles rather than their extras.
Step allNever(int from) {
    Step s = validStep(from);
    s.has3Guard = true;
    return s;
}

}  // namespace

TEST(LevelDesigner, CreationMeasuresTheViewAndSetsUpTheFirstLevel) {
    LevelScene w({validStep(1)});
    w.frames(1);
    LevelDesigner& ld = *w.ld;
    EXPECT_EQ(LevelDesigner::Instance, &ld);
    EXPECT_EQ(ld.screenToWorldSize, Vec2(2.5f, 5));
    EXPECT_EQ(w.trajectory->_screenToWorldSizeX, 2.5f);
    // The station sits at half the half-width to the left (-2.5 / 2) and the target mirrors it
    // through the origin.
    EXPECT_EQ(ld.firstPositionOfStation, Vec2(-1.25f, -0.5f));
    EXPECT_EQ(ld.firstPositionOfTarget, Vec2(1.25f, 0.5f));
    EXPECT_EQ(w.wallR->position(), Vec3(2.5f, -0.5f, 0));
    EXPECT_EQ(w.wallL->position(), Vec3(-2.5f, -0.5f, 0));
    // The catcher lies one half-height below the station, -0.5 - 5 = -5.5, and is stretched to the
    // full width of 5.
    EXPECT_EQ(w.catcher->position(), Vec3(0, -5.5f, 0));
    EXPECT_EQ(w.catcher->localScale(), Vec3(5, 1, 1));
    EXPECT_EQ(w.environment->position(), Vec3(0, -0.5f, 0));
    EXPECT_EQ(ld._stepOfPattern, nullptr);
    EXPECT_EQ(ld._numberLevel, 0);

    ASSERT_NE(ld.station, nullptr);
    EXPECT_EQ(ld.station->parent(), ld.targetParent);
    EXPECT_EQ(ld.station->position(), Vec3(-1.25f, -0.5f, 0));
    EXPECT_EQ(ld.station->tag(), LevelDesigner::STATION_TAG);
    // Rings are created at scale zero and stay unseen until ShowTargetAndStation is called and
    // some frames have run.
    EXPECT_EQ(ld.station->localScale(), Vec3(0, 0, 0));
    EXPECT_EQ(ld.target->position(), Vec3(1.25f, 0.5f, 0));
    EXPECT_EQ(ld.target->tag(), LevelDesigner::TARGET_TAG);
    EXPECT_EQ(ld.target->localScale(), Vec3(0, 0, 0));
    EXPECT_EQ(ld._nextTarget->localScale(), Vec3(0, 0, 0));

    // Two guards on the 180-degree rotator, turned to 30 degrees, guard 1 open, ball in its
    // colour; only the two colour draws were made.
    Target& t = w.ringOf(ld.target);
    ASSERT_EQ(t.activeRotator, t._rotator180);
    EXPECT_EQ(t._rotator180->parent(), ld.target);  // the copy's own child
    EXPECT_TRUE(t.activeRotator->activeSelf());
    EXPECT_FLOAT_EQ(t.activeRotator->rotation(), 30);
    GameObject* open = t.activeRotator->child(1);
    EXPECT_EQ(open->tag(), LevelDesigner::SELECTED_GUARD_TAG);
    EXPECT_TRUE(open->getComponent<EdgeCollider2D>()->isTrigger());
    EXPECT_EQ(t.activeRotator->child(0)->tag(), LevelDesigner::GUARD_TAG);
    EXPECT_EQ(t.activeRotator->getComponent<Rotator>()->selectedGuard, open);
    EXPECT_EQ(w.ball->gameObject().getComponent<SpriteRenderer>()->color,
              LevelScene::colorOf(open));
    EXPECT_NE(LevelScene::colorOf(t.activeRotator->child(0)), LevelScene::colorOf(open));
    EXPECT_EQ(w.source.draws, 2);
    EXPECT_EQ(w.lines, (std::vector<Line>{{LogLevel::Info, "GoToStartLevel"}}));

    w.e.scene().destroy(ld.gameObject());
    // The frame lets the destruction take effect. Instance must then be null, or the next scene
    // would find a pointer to a designer that is gone.
    w.frames(1);
    EXPECT_EQ(LevelDesigner::Instance, nullptr);
}

TEST(LevelDesigner, StepInForceIsTheLastThatHasStarted) {
    Engine e;
    auto& ld = e.scene().createObject("Level").addComponent<LevelDesigner>();
    // Starts at 1, 3 and 5 leave gaps, so levels between two starts and beyond the last one can be
    // tried. No frame is run; setPatternStep is called by itself.
    ld._steps = {validStep(1), validStep(3), validStep(5)};
    ld.setPatternStep(0);
    EXPECT_EQ(ld._stepOfPattern, nullptr);
    // Pairs of level and expected step index. Level 4 has passed the starts 1 and 3 but not 5, so
    // index 1 holds; level 9 is past them all and stays with the last.
    const std::pair<int, int> cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {9, 2}};
    for (auto [level, index] : cases) {
        ld.setPatternStep(level);
        // The designer points into its own vector of steps, so the address is compared, and the
        // vector must not grow while a step is in force.
        EXPECT_EQ(ld._stepOfPattern, &ld._steps[static_cast<size_t>(index)]) << level;
    }
    ld.setPatternStep(0);  // nothing qualifies: the step in force stays
    EXPECT_EQ(ld._stepOfPattern, &ld._steps[2]);
}

TEST(LevelDesigner, RingsPassTheirRolesOnAndComeBackAfterThreeLevels) {
    LevelScene w({allNever(1), allNever(3)});
    w.frames(1);
    LevelDesigner& ld = *w.ld;
    GameObject* a = ld.station;
    GameObject* b = ld.target;
    GameObject* c = ld._nextTarget;
    ld.ShowTargetAndStation();
    // Ten frames are enough for a ring to reach full size; the assertion makes sure the rings
    // really are shown before roles start to change.
    w.frames(10);
    ASSERT_EQ(a->localScale(), Vec3(1, 1, 1));

    struct Roles {
        GameObject *station, *target, *waiting;
    };
    // Each level moves the roles one ring on: the target becomes the station, the waiting ring the
    // target, and the old station waits. From a, b, c the first row follows as b, c, a, and the
    // third is the start again.
    const Roles expected[] = {{b, c, a}, {c, a, b}, {a, b, c}};
    int score = 0;
    for (const Roles& r : expected) {
        // Remembered before the call, because GoToNextLevel reassigns the roles. This ring must
        // end up in _container and be told to hide.
        GameObject* oldStation = ld.station;
        ld.GoToNextLevel(++score);
        EXPECT_EQ(ld.station, r.station);
        EXPECT_EQ(ld.target, r.target);
        EXPECT_EQ(ld._nextTarget, r.waiting);
        EXPECT_EQ(ld._container, oldStation);
        EXPECT_TRUE(w.ringOf(oldStation)._canHide);
        EXPECT_EQ(ld.station->tag(), LevelDesigner::STATION_TAG);
        EXPECT_EQ(ld.target->tag(), LevelDesigner::TARGET_TAG);
        EXPECT_TRUE(w.ringOf(ld.target)._canShow);
        EXPECT_GT(ld.target->position().y, ld.station->position().y);
        EXPECT_EQ(w.environment->position(), Vec3(0, ld.station->position().y, 0));
        EXPECT_EQ(ld._numberLevel, score);
        // Gives the old station time to hide and the new target time to appear before the next
        // level reassigns them.
        w.frames(10);
    }
    // The score served as the level number, so the third call reached the start of the second
    // step.
    EXPECT_EQ(ld._stepOfPattern, &ld._steps[1]);
    int nextLines = 0;
    for (const Line& l : w.lines) nextLines += l.text == "GoToNextLevel";
    EXPECT_EQ(nextLines, 3);
}

TEST(LevelDesigner, RestartMovesTheRingsThatHoldTheRolesNow) {
    Step s = validStep(1);
    // Three guards on purpose: the first level uses the two-guard rotator, so a restart has to put
    // one rotator to rest and wake another.
    s.has2Guard = false;
    s.has3Guard = true;
    // Glide and barrier are certain, so the target is sure to carry both when the restart comes
    // and has something to clear.
    s.ProbabilityValueOfIsMoveTarget = Probability::always;
    s.minRangeOfSpaceMove = s.maxRangeOfSpaceMove = {0.2f, 0};
    s.smoothTimesForMove = {0.3f};
    s.probabilityOfBarrierExistence = Probability::always;
    s.barrierSizes = {1};
    LevelScene w({s});
    w.frames(1);
    LevelDesigner& ld = *w.ld;
    ld.ShowTargetAndStation();
    w.frames(10);
    // One level on, the roles sit on other rings than at creation. A restart that went by the
    // original rings would move the wrong ones.
    ld.GoToNextLevel(1);
    w.frames(10);
    GameObject* station = ld.station;
    GameObject* target = ld.target;
    Target& t = w.ringOf(target);
    ASSERT_TRUE(t._canMove);
    ASSERT_TRUE(t.obstacle(Barrier::kind));
    // Fetched before the restart, which changes activeRotator; afterwards this guard could no
    // longer be reached that way.
    GameObject* oldOpen = t.activeRotator->getComponent<Rotator>()->selectedGuard;
    Barrier* barrier = Barrier::on(t);
    const size_t linesBefore = w.lines.size();

    // From here the count covers the restart alone, without the draws of creation and of level 1.
    w.source.draws = 0;
    ld.ResetToStartLevel();
    EXPECT_EQ(ld._numberLevel, 0);
    // A restart keeps the roles and moves the rings: whichever ring is station now goes to the
    // station's first position, and likewise the target.
    EXPECT_EQ(ld.station, station);
    EXPECT_EQ(ld.target, target);
    EXPECT_EQ(station->position(), Vec3(-1.25f, -0.5f, 0));
    EXPECT_EQ(target->position(), Vec3(1.25f, 0.5f, 0));
    EXPECT_EQ(target->localScale(), Vec3(0, 0, 0));
    EXPECT_FALSE(t._canMove);
    EXPECT_FALSE(t.obstacle(Barrier::kind));
    EXPECT_TRUE(barrier->_canHiding);
    EXPECT_EQ(DottedLine::instance->_dots.size(), 0u);
    // The three-guard level's open guard is a plain guard again and its rotator is at rest.
    EXPECT_EQ(oldOpen->parent(), t._rotator120);
    EXPECT_EQ(oldOpen->tag(), LevelDesigner::GUARD_TAG);
    EXPECT_FALSE(oldOpen->getComponent<EdgeCollider2D>()->isTrigger());
    EXPECT_FALSE(t._rotator120->activeSelf());
    EXPECT_EQ(t.activeRotator, t._rotator180);
    EXPECT_EQ(t.activeRotator->child(1)->tag(), LevelDesigner::SELECTED_GUARD_TAG);
    EXPECT_EQ(w.source.draws, 2);  // the colours only: the first level's open guard is fixed
    EXPECT_EQ(ld._stepOfPattern, nullptr);  // the first level has no step, as at creation
    // Looks at the lines added since the restart began; the one logged at creation came earlier
    // and would otherwise spoil the check.
    for (size_t i = linesBefore; i < w.lines.size(); ++i)
        EXPECT_NE(w.lines[i].text, "GoToStartLevel");
}

// ---------------- one level's draws ----------------

TEST(LevelDesignerSetUp, DrawsInTheirFixedOrder) {
    // Turns on everything a level can draw for, with different minimum and maximum values, so that
    // each scripted draw leaves a mark that can be checked below.
    Step s = validStep(1);
    s.has3Guard = s.has4Guard = true;
    s.rotateSpeeds = {30, -60, 90};
    s.probabilityOfBarrierExistence = Probability::few;
    s.barrierSizes = {0.5f, 1};
    s.minHeightBarrier = 0.1f;
    s.maxHeightBarrier = 0.4f;
    s.ProbabilityOfCanMoveBarrier = Probability::medium;
    // always needs no draw, so the scaling has no line in the script although it is expected to be
    // set.
    s.probabilityOfCanScaleBarrier = Probability::always;
    s.scalingValue = 0.2f;
    s.ProbabilityValueOfIsMoveTarget = Probability::mostly;
    s.minRangeOfSpaceMove = {0.1f, 0.2f};
    s.maxRangeOfSpaceMove = {0.3f, 0.4f};
    s.smoothTimesForMove = {0.2f, 0.4f};
    s.minHeightOfPositionTarget = 0.25f;
    s.maxHeightOfPositionTarget = 0.75f;
    LevelScene w({s});
    w.frames(1);
    LevelDesigner& ld = *w.ld;
    ld.ShowTargetAndStation();
    w.frames(10);

    // Creation already used up two draws for the first level's colours, so the counter starts over
    // here.
    w.source.draws = 0;
    // The order of these lines is the contract: a draw added, dropped or moved in the set-up
    // shifts the ones after it. The colours come from a shrinking pool: index 3 of 0..3 is 3,
    // index 0 of 0, 1, 2 is 0, index 1 of 1, 2 is 2, and 1 remains.
    w.source.script = {
        rawFor(2, 3),                                            // 4 guards
        rawFor(3, 4), rawFor(0, 3), rawFor(1, 2), rawFor(0, 1),  // colours 3, 0, 2, 1
        rawFor(2, 4),                                            // guard 2 open
        rawFor(0, 4),                                            // a barrier (few)
        rawFor(1, 2),                                            // size 1
        rawFor(0, 2),                                            // it follows (medium)
        kHigh,                                                   // barrier height: max
        rawFor(1, 4),                                            // a glide (mostly)
        rawFor(1, 2),                                            // smoothing 0.4
        kHigh,        rawFor(1, 2),                              // rx = -max.x
        kLow,         rawFor(0, 2),                              // ry = +min.y
        kHigh,                                                   // height: max
        kLow,                                                    // x: leftmost
        rawFor(2, 3),                                            // speed 90
    };
    ld.GoToNextLevel(1);
    // Both checks are needed: an empty script shows that no draw was left out, and the total of 19
    // that none was added after it, since extra draws would quietly get the fallback value.
    EXPECT_TRUE(w.source.script.empty());
    EXPECT_EQ(w.source.draws, 19);

    Target& t = w.ringOf(ld.target);
    ASSERT_EQ(t.activeRotator, t._rotator90);
    const int colours[] = {3, 0, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(LevelScene::colorOf(t.activeRotator->child(i)), kPalette[colours[i]]) << i;
    EXPECT_EQ(t.activeRotator->child(2)->tag(), LevelDesigner::SELECTED_GUARD_TAG);
    EXPECT_EQ(w.ball->_nextColor, kPalette[2]);

    // W = (2.5, 5), D = 2, Hs = 2, G = (1, 0.5), Hb = 0.4 * 1.5 * 1.
    const float hb = 0.6f, b = (5 + 2 - 0.5f - 1 - hb - 3) * 0.4f;
    ASSERT_NE(Barrier::on(t), nullptr);
    EXPECT_FLOAT_EQ(Barrier::on(t)->_barrierSize1.x, 2);
    EXPECT_FLOAT_EQ(Barrier::on(t)->_barrierSize1.y, hb);
    EXPECT_FLOAT_EQ(Barrier::on(t)->_spaceOfSetBarrier.y, b);
    EXPECT_TRUE(Barrier::on(t)->_isBarrierMoveSeted);
    EXPECT_TRUE(Barrier::on(t)->_isBarrierScalingSeted);
    EXPECT_FLOAT_EQ(Barrier::on(t)->valueOfScaling, 0.2f);
    EXPECT_TRUE(Barrier::on(t)->_canMove);

    // Room for the glide: mx = 5 - 1 - 2 = 2 and my = 1.14 once the barrier and its space are
    // taken off. The scripted picks make the glide -2 * 0.3 = -0.6 across and 1.14 * 0.2 = 0.228
    // up.
    const float mx = 2 * 2.5f - 1 - 2, my = 5 + 2 - 0.5f - 1 - 2 - b - hb - 1;
    EXPECT_FLOAT_EQ(t._spaceOfMove.x, -mx * 0.3f);
    EXPECT_FLOAT_EQ(t._spaceOfMove.y, my * 0.2f);
    EXPECT_FLOAT_EQ(t._smoothTimeForMove, 0.4f);

    // What the glide leaves for placing the ring: rx = 5 - 1 - 1 - 0.6 = 2.4, and ry = (1.14 -
    // 0.228) * 0.75 = 0.684 with the height drawn at its maximum.
    const float rx = 2 * 2.5f - 1 - 1 - mx * 0.3f;
    const float ry = (5 + 2 - 0.5f - 1 - 2 - my * 0.2f - b - hb - 1) * 0.75f;
    EXPECT_FLOAT_EQ(t._spaceOfSetPosition.x, rx);
    EXPECT_FLOAT_EQ(t._spaceOfSetPosition.y, ry);
    // The middle of the glide. The x draw was kLow, so it lies at the left end, -2.4 / 2 = -1.2;
    // upwards the parts add up to 5.408 above the station.
    const Vec2 centre{-rx / 2,
                      ld.station->position().y + ry + 0.25f + 1 + 1 + my * 0.2f / 2 + hb + b + 1};
    // The ring starts half a glide from the middle, at x = -1.2 - 0.3 = -1.5. The tolerance allows
    // for float sums added in another order than in the designer.
    EXPECT_NEAR(t._firstPoint.x, centre.x + t._spaceOfMove.x / 2, 1e-5);
    EXPECT_NEAR(t._firstPoint.y, centre.y + t._spaceOfMove.y / 2, 1e-5);
    EXPECT_EQ(ld.target->position().xy(), t._firstPoint);
    EXPECT_FLOAT_EQ(t.activeRotator->getComponent<Rotator>()->_rotateSpeed, 90);
    EXPECT_TRUE(t._canShow);
}

TEST(LevelDesignerSetUp, PlainStepMakesOnlyTheBasicDraws) {
    // Which guard types a step allows, the start of the script, and the guards and draws that must
    // follow.
    struct Case {
        bool two, three, four;
        std::vector<uint32_t> script;
        int guards, draws;
    };
    // Each sum reads: the choice of guard type, one colour per guard, the open guard, two for
    // height and x, one for the speed. The choice is drawn only between two or more types, so a
    // single type leaves it out. With no type allowed the ring gets two guards, also without a
    // choice.
    const Case cases[] = {
        {true, true, false, {rawFor(0, 2)}, 2, 1 + 2 + 1 + 2 + 1},
        {false, true, false, {}, 3, 3 + 1 + 2 + 1},
        {true, false, true, {rawFor(1, 2)}, 4, 1 + 4 + 1 + 2 + 1},
        {true, false, true, {rawFor(0, 2)}, 2, 1 + 2 + 1 + 2 + 1},
        {false, true, true, {rawFor(1, 2)}, 4, 1 + 4 + 1 + 2 + 1},
        {false, false, false, {}, 2, 2 + 1 + 2 + 1},
    };
    for (const Case& c : cases) {
        Step s = validStep(1);
        s.has2Guard = c.two;
        s.has3Guard = c.three;
        s.has4Guard = c.four;
        // One speed in the list still costs a draw, just as the equal target heights do, so the
        // totals do not depend on how many values a step offers.
        s.rotateSpeeds = {-90};
        LevelScene w({s});
        w.frames(1);
        w.source.draws = 0;
        // Scripts the choice of guard type alone; the remaining draws fall back to kLow.
        w.source.script.assign(c.script.begin(), c.script.end());
        w.ld->GoToNextLevel(1);
        Target& t = w.ringOf(w.ld->target);
        // Each rotator has a different number of guards, so the child count tells which one was
        // chosen.
        EXPECT_EQ(t.activeRotator->childCount(), c.guards);
        EXPECT_EQ(w.source.draws, c.draws) << c.two << c.three << c.four;
        EXPECT_FALSE(t.obstacle(Barrier::kind));
        EXPECT_FALSE(t._isMoveSeted);
        Rotator& r = *t.activeRotator->getComponent<Rotator>();
        EXPECT_TRUE(r.can_Rotate);
        EXPECT_EQ(r._rotateSpeed, -90);
        // The ball is told the open guard's colour for later.
        EXPECT_EQ(w.ball->_nextColor, LevelScene::colorOf(r.selectedGuard));
    }
}
