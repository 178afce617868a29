// Animation data loading: bad documents name the place and store nothing, unknown keys warn.
#include <gtest/gtest.h>

#include <string>

#include "platform/animation.h"
#include "platform/assets.h"

using namespace platform;

namespace {

// One row of the table below. The text in what only labels a failure through SCOPED_TRACE, while
// error is compared for equality, so rewording a loader message means changing its row here too.
struct BadDocument {
    const char* what;
    const char* json;
    const char* error;  // expected as the first error, in full
};

// Paths in the expected errors start with "animations" because the test passes no name of its own
// to loadText. Indexes count from zero: in the first row the alpha curve is sound and the colour
// curve holds five numbers, which gives curves[1].keys[0].v. Several rows put sound parts beside
// the faulty one, such as the clip "fine" next to a controller that names "nope", so that the
// check for nothing stored has something to catch.
const BadDocument kBadDocuments[] = {
    {"too many numbers in a key",
     R"({"clips": {"press": {"length": 1, "curves": [
            {"property": "alpha", "keys": [{"t": 0, "v": 1}]},
            {"property": "color", "keys": [{"t": 0, "v": [1, 2, 3, 4, 5]}]}]}}})",
     "animations.clips.press.curves[1].keys[0].v: expected 1 to 4 numbers"},
    {"key counts differ",
     R"({"clips": {"c": {"length": 1, "curves": [{"property": "color",
            "keys": [{"t": 0, "v": [1, 1]}, {"t": 1, "v": [1, 1, 1]}]}]}}})",
     "animations.clips.c.curves[0].keys[1].v: expected 2 numbers, like the first key"},
    {"transform property with the wrong count",
     R"({"clips": {"c": {"length": 1, "curves": [{"property": "position",
            "keys": [{"t": 0, "v": 3}]}]}}})",
     "animations.clips.c.curves[0].keys[0].v: \"position\" takes 2 or 3 numbers"},
    {"keys out of order",
     R"({"clips": {"c": {"length": 1, "curves": [{"property": "alpha",
            "keys": [{"t": 0.5, "v": 0}, {"t": 0.2, "v": 1}]}]}}})",
     "animations.clips.c.curves[0].keys[1].t: keys out of time order"},
    {"unknown interpolation",
     R"({"clips": {"c": {"length": 1, "curves": [{"property": "alpha",
            "interpolation": "cubic", "keys": [{"t": 0, "v": 0}]}]}}})",
     "animations.clips.c.curves[0].interpolation: unknown interpolation \"cubic\" (linear, "
     "step or smooth)"},
    {"missing length", R"({"clips": {"c": {"loop": false}}})",
     "animations.clips.c.length: missing"},
    {"unknown state as a target",
     R"({"controllers": {"UI": {"parameters": [{"name": "go", "type": "trigger"}],
            "layers": [{"states": [{"name": "Main"}], "transitions": [
            {"from": "any", "to": "Main", "conditions": [{"trigger": "go"}]},
            {"from": "Main", "to": "Pause", "conditions": [{"trigger": "go"}]}]}]}}})",
     "animations.controllers.UI.layers[0].transitions[1].to: unknown state \"Pause\""},
    {"condition on a bool named as a trigger",
     R"({"controllers": {"UI": {"parameters": [{"name": "on", "type": "bool"}],
            "layers": [{"states": [{"name": "A"}], "transitions": [
            {"from": "A", "to": "A", "conditions": [{"trigger": "on"}]}]}]}}})",
     "animations.controllers.UI.layers[0].transitions[0].conditions[0].trigger: \"on\" is a "
     "bool, not a trigger"},
    {"transition that could never wait",
     R"({"controllers": {"UI": {"layers": [{"states": [{"name": "A"}, {"name": "B"}],
            "transitions": [{"from": "A", "to": "B"}]}]}}})",
     "animations.controllers.UI.layers[0].transitions[0]: needs a condition or an exit time"},
    {"unknown clip",
     R"({"clips": {"fine": {"length": 1}},
         "controllers": {"UI": {"layers": [{"states": [{"name": "A", "clip": "nope"}]}]}}})",
     "animations.controllers.UI.layers[0].states[0].clip: unknown clip \"nope\""},
    {"unknown default state",
     R"({"controllers": {"UI": {"layers": [{"default": "B", "states": [{"name": "A"}]}]}}})",
     "animations.controllers.UI.layers[0].default: unknown state \"B\""},
    {"wrong update mode",
     R"({"controllers": {"UI": {"updateMode": "fast", "layers": [{"states": [{"name": "A"}]}]}}})",
     "animations.controllers.UI.updateMode: unknown update mode \"fast\" (normal or unscaled)"},
    {"not an object", R"([1, 2])",
     "animations: expected an object with \"clips\" and \"controllers\""},
};

}  // namespace

TEST(AnimationLibrary, BadDocumentsNameThePlaceAndStoreNothing) {
    for (const BadDocument& d : kBadDocuments) {
        SCOPED_TRACE(d.what);
        // A new store for each row, so that nothing left by one document can affect the null
        // checks of the next.
        Assets assets;
        std::string text = d.json;
        AnimationLoadResult r = AnimationLibrary::loadText(text, assets);
        // An ASSERT leaves the whole test, not just this row, so a document that loads by mistake
        // never reaches front(), and the rows after it do not run.
        ASSERT_FALSE(r.ok());
        // Only the first error is pinned down; a row still passes if the loader reports more after
        // it.
        EXPECT_EQ(r.errors.front(), d.error);
        // Sound parts of a faulty document are not stored either.
        EXPECT_EQ(assets.all<AnimationClip>(), nullptr);
        // Checked for both types because a fault in a controller must also hold back the
        // document's clips, and a fault in a clip its controllers.
        EXPECT_EQ(assets.all<AnimatorController>(), nullptr);
    }
}

// Text that does not parse and a file that cannot be opened both come back as a result with
// exactly one error.
TEST(AnimationLibrary, BrokenJsonIsAnErrorNotACrash) {
    Assets assets;
    AnimationLoadResult r = AnimationLibrary::loadText(R"({"clips": {)", assets, "menus");
    ASSERT_EQ(r.errors.size(), 1u);
    // Calling rfind with position 0 tests for a prefix. The name passed as the third argument
    // takes the place of "animations", and the column is left open so the test does not depend on
    // how the parser counts it.
    EXPECT_EQ(r.errors[0].rfind("menus: line 1, column ", 0), 0u) << r.errors[0];
    r = AnimationLibrary::loadFile("/nonexistent/anim.json", assets);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("/nonexistent/anim.json"), std::string::npos);
}

TEST(AnimationLibrary, SoundDocumentLoadsWithWarningsForUnknownKeys) {
    Assets assets;
    // The document mixes sound content with two unknown keys, "colour" in a clip and "blend" in a
    // transition. Its events are out of time order and its default state is not the first one, so
    // the checks below can tell real handling from plain copying or a zero default.
    AnimationLoadResult r = AnimationLibrary::loadText(R"({
        "clips": {"pop": {"length": 0.5, "loop": true, "colour": 1,
            "curves": [{"path": "Label", "property": "scale", "interpolation": "smooth",
                        "keys": [{"t": 0, "v": [1, 1]}, {"t": 0.5, "v": [2, 2]}]}],
            "events": [{"t": 0.4, "method": "b"}, {"t": 0.1, "method": "a"}]}},
        "controllers": {"Score": {"updateMode": "unscaled",
            "parameters": [{"name": "pop", "type": "trigger"},
                           {"name": "on", "type": "bool", "default": true}],
            "layers": [{"name": "Base", "default": "Pop", "states": [
                {"name": "Idle"}, {"name": "Pop", "clip": "pop", "speed": 2}],
                "transitions": [
                    {"from": "any", "to": "Pop", "conditions": [{"trigger": "pop"}]},
                    {"from": "Pop", "to": "Idle", "exitTime": 1,
                     "conditions": [{"bool": "on", "value": false}], "blend": 0.2}]}]}}})",
                                                       assets);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    // Comparing the whole list also shows that no other key was warned about, and that the clip's
    // warning comes before the controller's.
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "animations.clips.pop.colour: unknown key, ignored",
                              "animations.controllers.Score.layers[0].transitions[1].blend: "
                              "unknown key, ignored"}));

    const AnimationClip* clip = assets.get<AnimationClip>("pop");
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->loop);
    ASSERT_EQ(clip->events.size(), 2u);
    // The document lists "b" at 0.4 before "a" at 0.1. Events out of order are sorted, unlike
    // curve keys, which the table above expects to be refused.
    EXPECT_EQ(clip->events[0].method, "a");  // kept in time order

    const AnimatorController* c = assets.get<AnimatorController>("Score");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->updateMode, AnimatorUpdateMode::Unscaled);
    EXPECT_TRUE(c->parameters[1].defaultValue);
    const AnimatorLayer& l = c->layers[0];
    // "Pop" is the second state, so its index is 1; a default that was ignored and left at 0 would
    // show here.
    EXPECT_EQ(l.defaultState, 1);
    EXPECT_EQ(l.states[1].clip, clip);  // the stored copy, not a parse-time temporary
    EXPECT_EQ(l.states[1].speed, 2);
    // "Idle" has no clip and the clip of "Pop" has one curve, hence 1.
    EXPECT_EQ(l.maxCurves, 1);
    // A transition from "any" goes to the layer's own list and the other to the state it leaves.
    // The one from "Pop" is therefore transitions[0] of that state, though its warning above names
    // it by its place in the document, transitions[1].
    ASSERT_EQ(l.anyState.size(), 1u);
    ASSERT_EQ(l.states[1].transitions.size(), 1u);
    EXPECT_EQ(*l.states[1].transitions[0].exitTime, 1);
    // The condition asks for false while the parameter "on" defaults to true, so the two values
    // cannot be mistaken for each other.
    EXPECT_FALSE(l.states[1].transitions[0].conditions[0].value);
}
