// Curves, controller state machines, clip application and animation events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/engine.h"

using namespace platform;

namespace {

// Loads small animation libraries from JSON text into a real engine, steps it by hand and checks
// what the animators did to states, objects and components. A test takes a controller from the
// rig, puts Animator components on scene objects, sets triggers or bools, then runs a counted
// number of frames before looking. Small components stand in for things a clip can drive, some
// taking curve values and one taking events. The rig gathers recorded effects and warnings for the
// tests to check. Expected numbers depend on an animator's first frame entering its state at time
// 0, so n frames give n - 1 frames of clip time.
constexpr float kFrame = 1.0f / 60;

// The keys are 0 at t = 1 and 10 at t = 2. Outside them the curve holds the nearest key's value.
// Step keeps the earlier value until the next key is reached, so t = 2 already gives 10. Smooth
// eases by u * u * (3 - 2u): at t = 1.25, u is 0.25, giving 0.0625 * 2.5 = 0.15625 and a value of
// 1.5625, where Linear would give 2.5.
TEST(AnimationCurve, InterpolationsBetweenAndBeyondKeys) {
    struct Case {
        Interpolation mode;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Interpolation::Linear, -1, 0},   {Interpolation::Linear, 1.5f, 5},
        {Interpolation::Linear, 3, 10},   {Interpolation::Step, 1.5f, 0},
        {Interpolation::Step, 2, 10},     {Interpolation::Smooth, 1.25f, 1.5625f},
        {Interpolation::Smooth, 1.5f, 5},
    };
    for (const Case& c : cases) {
        AnimationCurve curve;
        curve.interpolation = c.mode;
        curve.keys = {{1, {0}}, {2, {10}}};
        // A start value no case expects, so an evaluate that wrote nothing could not pass the
        // cases whose answer is 0.
        float v = -99;
        curve.evaluate(c.t, &v);
        EXPECT_NEAR(v, c.expected, 1e-4f) << "mode " << int(c.mode) << " at " << c.t;
    }
}

// ---------------- runtime ----------------

class Trace : public Recorder {
  public:
    std::vector<TraceEvent> events;
    void record(const TraceEvent& e) override { events.push_back(e); }
};

// Takes "alpha" like a UI graphic would.
class Fader : public Component {
  public:
    // Starts outside the 0 to 1 range of the test curves, so a written 0 can be told from no write
    // at all.
    float alpha = -1;
    // The return value says whether the component claims the property. Returning false leaves it
    // for something else to take, and ends in a warning if nothing does.
    bool animate(std::string_view property, const float* v, int) override {
        if (property != "alpha") return false;
        alpha = v[0];
        return true;
    }
};

// Takes "position" as an anchored position, like a UI rectangle.
class Anchored : public Component {
  public:
    Vec2 anchored{-1, -1};
    bool animate(std::string_view property, const float* v, int count) override {
        // The count is checked before v[1] is read, so a one-number curve is refused instead of
        // being read past its end.
        if (property != "position" || count < 2) return false;
        anchored = {v[0], v[1]};
        return true;
    }
};

// Target for clip events. It counts the calls, and can destroy its own object in the middle of one
// to test the animator's handling of that.
class Receiver : public Component {
  public:
    int hits = 0, ticks = 0;
    bool destroyOnHit = false;
    // With destroyOnHit set, the object must also hold an Animator, because the result of
    // getComponent is used unchecked. The object is still used after destroy, so this relies on
    // destroy not freeing it during the call.
    void hit() {
        ++hits;
        if (!destroyOnHit) return;
        scene().destroy(gameObject());
        // Another call into the animator from inside its own event.
        gameObject().getComponent<Animator>()->setTrigger("go");
    }
    void tick() { ++ticks; }
    // Maps the method names written in the clips' JSON to member functions, so the strings must
    // match on both sides. The table is static: it is built once, shared by all receivers, and the
    // returned pointer stays valid.
    const EventTable* events() const override {
        static const EventTable table =
            makeEvents<Receiver>({{"hit", &Receiver::hit}, {"tick", &Receiver::tick}});
        return &table;
    }
};

class AnimationRig : public ::testing::Test {
  protected:
    // Must stay declared before the engine. Members are built in order and destroyed in reverse,
    // and the engine is given this recorder's address, so the recorder has to outlive it.
    Trace trace;
    Engine e{withRecorder()};
    std::vector<std::string> warnings;

    AnimationRig() {
        // The sink is set in the constructor body, when the warnings vector already exists.
        // Messages are copied into strings because a view need not outlive the call; levels other
        // than Warning are dropped.
        e.log().setSink([this](LogLevel level, std::string_view m) {
            if (level == LogLevel::Warning) warnings.emplace_back(m);
        });
    }
    // Runs while the engine member is still being initialised, so it may not touch the engine or
    // the warnings, which come later.
    EngineServices withRecorder() {
        EngineServices s;
        s.recorder = &trace;
        return s;
    }
    // Parses the text into the engine's assets and looks the controller up there by name. Load
    // warnings fail the test as well as errors, so the JSON must be fully clean. The checks are
    // EXPECT because the fatal ASSERT forms need a void function.
    const AnimatorController* load(const char* json, const char* controller) {
        AnimationLoadResult r = AnimationLibrary::loadText(json, e.assets());
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.errors.front());
        EXPECT_TRUE(r.warnings.empty()) << (r.warnings.empty() ? "" : r.warnings.front());
        return e.assets().get<AnimatorController>(controller);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kFrame);
    }
    // Counts messages that contain the text. Callers include the quotation marks around a name, so
    // that searching for "nope" in quotes does not also match a message about "also nope".
    size_t warningsAbout(std::string_view text) const {
        return static_cast<size_t>(
            std::count_if(warnings.begin(), warnings.end(),
                          [&](const std::string& w) { return w.find(text) != std::string::npos; }));
    }
};

}  // namespace

TEST_F(AnimationRig, TriggerMovesItsLayerOnceAndWaitsUntilUsable) {
    auto* c = load(R"({"controllers": {"Door": {
        "parameters": [{"name": "open", "type": "trigger"}],
        "layers": [{"default": "Closed", "states": [{"name": "Closed"}, {"name": "Open"},
                                                    {"name": "Wide"}],
            "transitions": [
                {"from": "Closed", "to": "Open", "conditions": [{"trigger": "open"}]},
                {"from": "Open", "to": "Wide", "conditions": [{"trigger": "open"}]}]}]}}})",
                   "Door");
    auto& house = e.scene().createObject("House");
    auto& door = e.scene().createObject("Door", &house).addComponent<Animator>(c);
    frames(1);
    EXPECT_EQ(door.currentState(), "Closed");

    door.setTrigger("open");
    // The trigger is recorded inside setTrigger, before a frame has run. ASSERT stops the test
    // here if the list is empty, since the next lines index it.
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0].kind, TraceEvent::Kind::Trigger);
    EXPECT_EQ(trace.events[0].name, "open");
    EXPECT_EQ(trace.events[0].detail, "House/Door");

    frames(1);
    EXPECT_EQ(door.currentState(), "Open");
    EXPECT_FALSE(door.isTriggerSet("open"));
    frames(5);
    EXPECT_EQ(door.currentState(), "Open");  // consumed: it did not carry on to Wide

    door.setTrigger("open");
    frames(1);
    EXPECT_EQ(door.currentState(), "Wide");
    // Nothing leaves Wide on "open": the trigger stays set until reset.
    door.setTrigger("open");
    // Several frames show that an unusable trigger does not expire by itself; resetTrigger is what
    // clears it.
    frames(3);
    EXPECT_TRUE(door.isTriggerSet("open"));
    door.resetTrigger("open");
    EXPECT_FALSE(door.isTriggerSet("open"));
}

TEST_F(AnimationRig, LayersRunAtOnceAndATriggerMovesOnlyTheFirstLayerThatUsesIt) {
    auto* c = load(R"({"controllers": {"UI": {
        "parameters": [{"name": "pause", "type": "trigger"}, {"name": "score", "type": "trigger"},
                       {"name": "shared", "type": "trigger"}],
        "layers": [
            {"name": "Pause", "states": [{"name": "Hidden"}, {"name": "Shown"}, {"name": "Alt"}],
             "transitions": [
                {"from": "any", "to": "Shown", "conditions": [{"trigger": "pause"}]},
                {"from": "Hidden", "to": "Alt", "conditions": [{"trigger": "shared"}]}]},
            {"name": "Score", "states": [{"name": "Idle"}, {"name": "Pop"}, {"name": "Alt"}],
             "transitions": [
                {"from": "Idle", "to": "Pop", "conditions": [{"trigger": "score"}]},
                {"from": "Idle", "to": "Alt", "conditions": [{"trigger": "shared"}]}]}]}}})",
                   "UI");
    // Both animators share one controller but keep their own states and parameters. The first gets
    // two triggers used by different layers and both move in the same frame. The second gets one
    // trigger that both layers could use.
    auto& a = e.scene().createObject("Canvas").addComponent<Animator>(c);
    auto& b = e.scene().createObject("Canvas 2").addComponent<Animator>(c);
    frames(1);
    a.setTrigger("pause");
    a.setTrigger("score");
    b.setTrigger("shared");
    frames(1);
    EXPECT_EQ(a.currentState(0), "Shown");
    EXPECT_EQ(a.currentState(1), "Pop");
    EXPECT_EQ(b.currentState(0), "Alt");
    // The extra frames show that the first layer used the trigger up. Had it only delayed the
    // second layer, that layer would reach Alt here.
    frames(2);
    EXPECT_EQ(b.currentState(1), "Idle");
    EXPECT_EQ(c->findLayer("Score"), 1);
}

TEST_F(AnimationRig, BoolsPersistAndExitTimesWaitForTheClip) {
    auto* c = load(R"({
        "clips": {"half": {"length": 0.5}},
        "controllers": {"Guard": {
            "parameters": [{"name": "pressed", "type": "bool"}],
            "layers": [{"states": [{"name": "Intro", "clip": "half"}, {"name": "Idle"},
                                   {"name": "Press"}],
                "transitions": [
                    {"from": "Intro", "to": "Idle", "exitTime": 1},
                    {"from": "Idle", "to": "Press", "conditions": [{"bool": "pressed"}]},
                    {"from": "Press", "to": "Idle",
                     "conditions": [{"bool": "pressed", "value": false}]}]}]}}})",
                   "Guard");
    auto& g = e.scene().createObject("Guard").addComponent<Animator>(c);
    frames(20);
    EXPECT_EQ(g.currentState(), "Intro");
    // The first of the 20 frames enters Intro at time 0, so 19 frames have elapsed: 19/60 s of a
    // 0.5 s clip, about 0.63.
    EXPECT_NEAR(g.normalizedTime(), 19 * kFrame / 0.5f, 1e-4f);
    // Now 34 frames have elapsed, about 0.57 s, which is past the full clip length that exitTime 1
    // waits for.
    frames(15);
    EXPECT_EQ(g.currentState(), "Idle");

    g.setBool("pressed", true);
    EXPECT_EQ(trace.events.back().kind, TraceEvent::Kind::Bool);
    EXPECT_EQ(trace.events.back().value, 1);
    // The bool is not used up by the transition. Press is left only when it turns false, so extra
    // frames with it still true do not bounce the state back to Idle.
    frames(3);
    EXPECT_EQ(g.currentState(), "Press");
    EXPECT_TRUE(g.getBool("pressed"));
    g.setBool("pressed", false);
    frames(1);
    EXPECT_EQ(g.currentState(), "Idle");
}

TEST_F(AnimationRig, EventsFireOncePerPassAndAgainEachLoop) {
    auto* c = load(R"({
        "clips": {
            "once": {"length": 0.3, "events": [{"t": 0, "method": "hit"},
                                               {"t": 0.2, "method": "hit"}]},
            "pulse": {"length": 0.25, "loop": true, "events": [{"t": 0.1, "method": "tick"}]}},
        "controllers": {"C": {
            "parameters": [{"name": "go", "type": "trigger"}],
            "layers": [{"states": [{"name": "Once", "clip": "once"},
                                   {"name": "Pulse", "clip": "pulse"}],
                "transitions": [
                    {"from": "Once", "to": "Pulse", "conditions": [{"trigger": "go"}]}]}]}}})",
                   "C");
    auto& o = e.scene().createObject("Ball");
    auto& r = o.addComponent<Receiver>();
    auto& anim = o.addComponent<Animator>(c);
    frames(1);
    EXPECT_EQ(r.hits, 1);  // t = 0 fires on entering
    // After 11 frames the clip is at 10/60 = 0.167 s, short of the event at 0.2. Ten more bring it
    // to 0.333 s, past both the event and the clip's end at 0.3.
    frames(10);
    EXPECT_EQ(r.hits, 1);
    frames(10);
    EXPECT_EQ(r.hits, 2);
    frames(60);
    EXPECT_EQ(r.hits, 2);  // a clip that does not loop fires each event once

    anim.setTrigger("go");
    frames(60);  // entered, then 59 frames: passes at 0.1, 0.35, 0.6, 0.85
    EXPECT_EQ(r.ticks, 4);

    // A long step crossing several loops fires once per loop crossed.
    anim.speed = 10;
    r.ticks = 0;
    // Clip time goes from 59/60 = 0.983 to 1.983 s, crossing 1.1, 1.35, 1.6 and 1.85.
    e.frame(0.1f);  // one second of clip time: four passes
    EXPECT_EQ(r.ticks, 4);
    // Compared with an empty list rather than by size, so a failure prints the warnings
    // themselves.
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST_F(AnimationRig, UnscaledAnimatorRunsWhileTheGameIsPaused) {
    auto* c = load(R"({
        "clips": {"slide": {"length": 1, "curves": [{"property": "position",
            "keys": [{"t": 0, "v": [0, 0]}, {"t": 1, "v": [10, 0]}]}]}},
        "controllers": {"Slide": {"layers": [{"states": [{"name": "S", "clip": "slide"}]}]}}})",
                   "Slide");
    auto& normal = e.scene().createObject("Normal");
    // A position the clip never produces. At time 0 the curve would write x and y as 0, so finding
    // 3, 3 after the paused frames shows that a scaled animator applies nothing while time stands
    // still.
    normal.setLocalPosition({3, 3, 1});
    normal.addComponent<Animator>(c);
    auto& unscaled = e.scene().createObject("Unscaled");
    unscaled.addComponent<Animator>(c).setUpdateMode(AnimatorUpdateMode::Unscaled);

    e.time().setTimeScale(0);
    frames(31);
    EXPECT_EQ(normal.localPosition(), Vec3(3, 3, 1));
    EXPECT_NEAR(unscaled.localPosition().x, 5, 1e-3f);

    e.time().setTimeScale(1);
    // The normal animator enters its state on the first of these frames and then runs 30, so it is
    // at 0.5 s and x = 5. The unscaled one has now had 61 frames of time, beyond its 1 s clip.
    frames(31);
    EXPECT_NEAR(normal.localPosition().x, 5, 1e-3f);
    EXPECT_EQ(normal.localPosition().z, 1);     // two numbers leave z alone
    EXPECT_EQ(unscaled.localPosition().x, 10);  // held at the end
}

TEST_F(AnimationRig, CurvesGoToComponentsFirstThenTheTransform) {
    auto* c = load(R"({
        "clips": {"show": {"length": 1, "curves": [
            {"path": "Panel", "property": "active", "interpolation": "step",
             "keys": [{"t": 0, "v": 1}]},
            {"path": "Panel/Label", "property": "alpha",
             "keys": [{"t": 0, "v": 0}, {"t": 1, "v": 1}]},
            {"path": "Panel", "property": "position", "keys": [{"t": 0, "v": [1, 2]}]},
            {"path": "Panel/Label", "property": "position", "keys": [{"t": 0, "v": [5, 6]}]},
            {"path": "Panel", "property": "rotation", "keys": [{"t": 0, "v": 90}]},
            {"path": "Panel", "property": "color", "keys": [{"t": 0, "v": [1, 0, 0, 1]}]}]}},
        "controllers": {"Menu": {"layers": [{"states": [{"name": "Show", "clip": "show"}]}]}}})",
                   "Menu");
    auto& canvas = e.scene().createObject("Canvas");
    auto& panel = e.scene().createObject("Panel", &canvas);
    auto& label = e.scene().createObject("Label", &panel);
    auto& fader = label.addComponent<Fader>();
    auto& rect = label.addComponent<Anchored>();
    // Panel starts off, yet curves must still reach it and its child. The animator sits on Canvas,
    // which stays active, and the "active" curve turns Panel on.
    panel.setActive(false);
    canvas.addComponent<Animator>(c);

    frames(1);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(fader.alpha, 0);
    // Panel has no component that claims "position", so it goes to the transform. Label's Anchored
    // claims the same property, which is why Label's own transform stays put below.
    EXPECT_EQ(panel.localPosition(), Vec3(1, 2, 0));
    EXPECT_EQ(panel.localRotation(), 90);
    EXPECT_EQ(rect.anchored, Vec2(5, 6));
    EXPECT_EQ(label.localPosition(), Vec3(0, 0, 0));  // the component took it
    frames(30);
    EXPECT_NEAR(fader.alpha, 0.5f, 1e-3f);
    // Nothing on Panel takes "color": one warning, however many frames.
    EXPECT_EQ(warningsAbout("\"color\""), 1u);
}

TEST_F(AnimationRig, TargetsFollowObjectsDestroyedAndMadeAgain) {
    auto* c = load(R"({
        "clips": {"fade": {"length": 1, "loop": true, "curves": [{"path": "Label",
            "property": "alpha", "keys": [{"t": 0, "v": 0}, {"t": 1, "v": 1}]}]}},
        "controllers": {"F": {"layers": [{"states": [{"name": "Fade", "clip": "fade"}]}]}}})",
                   "F");
    auto& popup = e.scene().createObject("Popup");
    popup.addComponent<Animator>(c);
    auto* label = &e.scene().createObject("Label", &popup);
    label->addComponent<Fader>();
    frames(2);
    // From here the label pointer must not be used. The Animator has already run against this
    // Label, and the new one is found again by its path.
    e.scene().destroy(*label);
    frames(3);  // the cached target was freed: must not be touched
    auto& again = e.scene().createObject("Label", &popup);
    auto& fader = again.addComponent<Fader>();
    frames(2);
    // Alpha starts at -1 on the new component, so a positive value needs the curve to have reached
    // it at a clip time above 0.
    EXPECT_GT(fader.alpha, 0);
}

TEST_F(AnimationRig, EventThatDestroysItsObjectIsSafe) {
    auto* c = load(R"({
        "clips": {"boom": {"length": 0.5, "loop": true, "curves": [{"property": "scale",
                "keys": [{"t": 0, "v": [1, 1]}, {"t": 0.5, "v": [2, 2]}]}],
            "events": [{"t": 0.1, "method": "hit"}, {"t": 0.1, "method": "tick"}]}},
        "controllers": {"B": {"parameters": [{"name": "go", "type": "trigger"}],
            "layers": [{"states": [{"name": "Boom", "clip": "boom"}, {"name": "After"}],
                "transitions": [{"from": "Boom", "to": "After",
                                 "conditions": [{"trigger": "go"}]}]}]}}})",
                   "B");
    // Three objects, so animators vanish while others still have their turn in the same frame. On
    // each, hit destroys the object while tick is due at the same clip time, and hit also sets a
    // trigger that could move the state.
    for (int i = 0; i < 3; ++i) {
        auto& o = e.scene().createObject("Bomb " + std::to_string(i));
        o.addComponent<Receiver>().destroyOnHit = true;
        o.addComponent<Animator>(c);
    }
    // Nine frames of clip time is 0.15 s, past the events at 0.1.
    frames(10);
    EXPECT_EQ(e.scene().roots().size(), 0u);
    EXPECT_EQ(e.animation().animatorCount(), 0u);
    // Runs on with nothing left, to exercise the engine after the animators are gone.
    frames(5);
}

TEST_F(AnimationRig, UnknownParametersWarnOnceAndAreStillRecorded) {
    auto* c = load(R"({"controllers": {"C": {"parameters": [{"name": "on", "type": "bool"}],
        "layers": [{"states": [{"name": "A"}]}]}}})",
                   "C");
    auto& a = e.scene().createObject("A").addComponent<Animator>(c);
    a.setTrigger("nope");
    a.setTrigger("nope");
    a.setTrigger("on");  // a bool, not a trigger
    a.setBool("also nope", true);
    frames(1);
    EXPECT_EQ(warningsAbout("\"nope\""), 1u);
    EXPECT_EQ(warningsAbout("\"on\""), 1u);
    EXPECT_EQ(warningsAbout("\"also nope\""), 1u);
    // Both calls with the repeated name are recorded although they share one warning: two for
    // "nope", one for "on" and one for the bool, which is therefore at index 3.
    ASSERT_EQ(trace.events.size(), 4u);
    EXPECT_EQ(trace.events[3].kind, TraceEvent::Kind::Bool);
    EXPECT_EQ(trace.events[3].detail, "A");
    EXPECT_FALSE(a.play("Missing"));
    EXPECT_EQ(warningsAbout("\"Missing\""), 1u);
}

TEST_F(AnimationRig, CopiesKeepSettingsAndReenablingStartsOver) {
    auto* c = load(R"({
        "clips": {"grow": {"length": 1, "curves": [{"property": "scale",
            "keys": [{"t": 0, "v": [1, 1]}, {"t": 1, "v": [3, 3]}]}]}},
        "controllers": {"G": {"parameters": [{"name": "big", "type": "bool", "default": true},
                                            {"name": "go", "type": "trigger"}],
            "layers": [{"states": [{"name": "Rest"}, {"name": "Grow", "clip": "grow"}],
                "transitions": [{"from": "Rest", "to": "Grow",
                                 "conditions": [{"trigger": "go"}]}]}]}}})",
                   "G");
    Template t = e.scene().createTemplate("Ring");
    // Settings are changed on the template's own component before instantiating, so finding them
    // on the instance shows they were copied.
    auto& proto = t.root()->addComponent<Animator>(c);
    proto.speed = 2;
    proto.setUpdateMode(AnimatorUpdateMode::Unscaled);

    GameObject& ring = e.scene().instantiate(t);
    auto* a = ring.getComponent<Animator>();
    frames(1);
    EXPECT_EQ(a->speed, 2);
    EXPECT_EQ(a->updateMode(), AnimatorUpdateMode::Unscaled);
    EXPECT_EQ(e.animation().animatorCount(), 1u);  // the template never runs

    a->setBool("big", false);
    EXPECT_TRUE(a->play("Grow"));  // applied at once
    EXPECT_EQ(ring.localScale(), Vec3(1, 1, 1));
    // The first frame after play still shows clip time 0. The other 15 at speed 2 give 0.5 s,
    // halfway from scale 1 to 3.
    frames(16);
    EXPECT_NEAR(ring.localScale().x, 2, 1e-3f);  // 15 frames at speed 2

    // Switched off and on with no frame between, so the toggle alone must cause the restart. It
    // returns the animator to its first state and puts the changed bool back to its default of
    // true.
    ring.setActive(false);
    ring.setActive(true);
    frames(1);
    EXPECT_EQ(a->currentState(), "Rest");
    EXPECT_TRUE(a->getBool("big"));
}
