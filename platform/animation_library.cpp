// Reads clips and controllers from JSON. Every problem is reported with the place it was found;
// nothing is stored unless the whole document is sound.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/data.h"

namespace platform {

namespace {

using json = nlohmann::json;

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }
// A number a float can hold.
bool isFloat(const json& j) {
    // The bound is tested in double, before any narrowing: 1e39 is a valid JSON number but lies
    // above the float maximum of about 3.4e38, so it is refused here. Infinity and NaN fail the
    // comparison too. Whole numbers count as numbers, so 1 and 1.0 are both fine.
    return j.is_number() && std::fabs(j.get<double>()) <= std::numeric_limits<float>::max();
}
// Builds the place names used in messages one step at a time: at(at("press", "curves"), 1) gives
// "press.curves[1]". A string key picks this overload, a size_t the one below.
std::string at(const std::string& base, std::string_view key) {
    return base + "." + std::string(key);
}
std::string at(const std::string& base, size_t index) {
    return base + "[" + std::to_string(index) + "]";
}

// Shared state of one load. Problems are recorded and reading goes on, so a single run can report
// many of them; the methods return partly filled data, which is harmless only because load()
// stores nothing once result holds an error. The pointers in clips aim at elements of load()'s
// local vector, not at stored clips. std::less<> allows lookups without building a std::string.
struct Reader {
    AnimationLoadResult& result;
    const Assets& assets;
    std::map<std::string, const AnimationClip*, std::less<>> clips;  // of this document

    void error(const std::string& where, const std::string& what) {
        result.errors.push_back(where + ": " + what);
    }
    void warning(const std::string& where, const std::string& what) {
        result.warnings.push_back(where + ": " + what);
    }

    // False (with an error) unless j is an object; warns about keys it does not know.
    bool object(const json& j, const std::string& where,
                std::initializer_list<std::string_view> known) {
        // Only a wrong type counts as failure. An unknown key yields a warning and still returns
        // true, so a misspelled optional key leaves its default in force.
        if (!j.is_object()) {
            error(where, "expected an object");
            return false;
        }
        for (const auto& [key, value] : j.items())
            if (std::find(known.begin(), known.end(), key) == known.end())
                warning(at(where, key), "unknown key, ignored");
        return true;
    }

    // Returns a pointer into j, valid as long as the document lives. A key written with the value
    // null is present, so it does not get the fallback: "speed": null is an error, not a speed of
    // 1.
    const json* member(const json& j, std::string_view key) {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }

    // A number >= minimum. Missing: the fallback, or an error when there is none.
    std::optional<float> number(const json& j, std::string_view key, const std::string& where,
                                std::optional<float> fallback, float minimum = 0) {
        const json* v = member(j, key);
        if (!v) {
            if (!fallback) error(at(where, key), "missing");
            return fallback;
        }
        // The type test has to come first, because get<double>() throws on a string or an object.
        // A present but bad value gives nullopt even when there is a fallback, which is why
        // callers with a default still add value_or().
        if (!isFloat(*v) || v->get<double>() < minimum) {
            error(at(where, key), "expected a number >= " + std::to_string(int(minimum)));
            return std::nullopt;
        }
        return v->get<float>();
    }

    bool boolean(const json& j, std::string_view key, const std::string& where, bool fallback) {
        // A value of the wrong type gives the fallback as well, but also an error, so the fallback
        // only lets the caller read on.
        const json* v = member(j, key);
        if (!v) return fallback;
        if (!v->is_boolean()) {
            error(at(where, key), "expected true or false");
            return fallback;
        }
        return v->get<bool>();
    }

    // A non-empty string. Missing: the fallback, or an error when there is none.
    std::optional<std::string> text(const json& j, std::string_view key, const std::string& where,
                                    std::optional<std::string> fallback = std::nullopt) {
        const json* v = member(j, key);
        if (!v) {
            if (!fallback) error(at(where, key), "missing");
            return fallback;
        }
        // The emptiness test applies to written values only; a fallback is returned unchecked. As
        // in number(), a bad value gives nullopt although a fallback exists.
        if (!v->is_string() || v->get_ref<const std::string&>().empty()) {
            error(at(where, key), "expected a name");
            return std::nullopt;
        }
        return v->get<std::string>();
    }

    const json* array(const json& j, std::string_view key, const std::string& where,
                      bool required) {
        // nullptr means either absent or not an array, and callers need not tell them apart since
        // the second is already reported. An empty array is returned as it is; callers that need
        // at least one element test for that themselves.
        const json* v = member(j, key);
        if (!v) {
            if (required) error(at(where, key), "missing");
            return nullptr;
        }
        if (!v->is_array()) {
            error(at(where, key), "expected an array");
            return nullptr;
        }
        return v;
    }

    AnimationClip clip(const std::string& name, const json& j, const std::string& where);
    bool curve(const json& j, const std::string& where, AnimationCurve& out);
    AnimatorController controller(const std::string& name, const json& j, const std::string& where);
    void layer(const json& j, const std::string& where, const AnimatorController& c,
               AnimatorLayer& out);
    bool transition(const json& j, const std::string& where, const AnimatorController& c,
                    const AnimatorLayer& l, int& from, AnimatorTransition& out);
};

// Any other name is accepted as Other and kept in the curve's property string, so a misspelled
// "positon" passes here without a message.
AnimatedProperty propertyKind(std::string_view p) {
    if (p == "position") return AnimatedProperty::Position;
    if (p == "scale") return AnimatedProperty::Scale;
    if (p == "rotation") return AnimatedProperty::Rotation;
    if (p == "active") return AnimatedProperty::Active;
    return AnimatedProperty::Other;
}

// Numbers a transform property takes: {fewest, most}.
std::pair<int, int> valueRange(AnimatedProperty k) {
    switch (k) {
        case AnimatedProperty::Position:
        case AnimatedProperty::Scale:
            return {2, 3};
        case AnimatedProperty::Rotation:
        case AnimatedProperty::Active:
            return {1, 1};
        case AnimatedProperty::Other:
            break;
    }
    return {1, 4};
}

// Always returns a clip, whole or not; problems show only in result.errors. Curves or events that
// could not be read are left out.
AnimationClip Reader::clip(const std::string& name, const json& j, const std::string& where) {
    AnimationClip c;
    c.name = name;
    if (!object(j, where, {"length", "loop", "curves", "events"})) return c;
    c.length = number(j, "length", where, std::nullopt).value_or(0);
    c.loop = boolean(j, "loop", where, false);
    // A missing or invalid length has become 0 by now, so a looping clip without one gets this
    // error in addition to the one from number(). A clip that does not loop may have length 0.
    if (c.loop && c.length <= 0)
        error(at(where, "length"), "a looping clip needs a length above 0");

    if (const json* curves = array(j, "curves", where, false)) {
        c.curves.reserve(curves->size());
        for (size_t i = 0; i < curves->size(); ++i) {
            AnimationCurve curve;
            // this-> is needed because the local variable curve hides the method of the same name.
            if (this->curve((*curves)[i], at(at(where, "curves"), i), curve))
                c.curves.push_back(std::move(curve));
        }
    }
    if (const json* events = array(j, "events", where, false)) {
        for (size_t i = 0; i < events->size(); ++i) {
            std::string w = at(at(where, "events"), i);
            const json& e = (*events)[i];
            if (!object(e, w, {"t", "method"})) continue;
            // Both members are read before either is tested, so an event lacking both gets two
            // errors in one run.
            auto t = number(e, "t", w, std::nullopt);
            auto method = text(e, "method", w);
            if (!t || !method) continue;
            // An event exactly at the end draws no warning: with length 0.5, t = 0.5 passes
            // quietly and t = 0.6 is warned about but still stored.
            if (*t > c.length) warning(at(w, "t"), "after the end of the clip, never fires");
            c.events.push_back({*t, std::move(*method)});
        }
        // Events may be written in any order, unlike curve keys. The sort gives the time order
        // AnimationClip promises, and being stable it keeps events with equal t in document order.
        std::stable_sort(
            c.events.begin(), c.events.end(),
            [](const AnimationEvent& a, const AnimationEvent& b) { return a.t < b.t; });
    }
    return c;
}

// Fills out and returns true only if this curve added no error. Reading goes on after most
// problems, so out may be half filled when the result is false and must then be dropped.
bool Reader::curve(const json& j, const std::string& where, AnimationCurve& out) {
    if (!object(j, where, {"path", "property", "interpolation", "keys"})) return false;
    // Errors are only ever appended, so comparing the count at the end tells whether this curve
    // had a problem, whatever earlier curves reported.
    size_t errorsBefore = result.errors.size();
    // Not read through text(), which refuses empty strings: an empty path is legal and means the
    // animator's own object.
    if (const json* p = member(j, "path")) {
        if (p->is_string())
            out.path = p->get<std::string>();
        else
            error(at(where, "path"), "expected a string");
    }
    if (auto p = text(j, "property", where)) out.property = std::move(*p);
    out.kind = propertyKind(out.property);
    if (auto interp = text(j, "interpolation", where, "linear")) {
        if (*interp == "linear")
            out.interpolation = Interpolation::Linear;
        else if (*interp == "step")
            out.interpolation = Interpolation::Step;
        else if (*interp == "smooth")
            out.interpolation = Interpolation::Smooth;
        else
            error(at(where, "interpolation"),
                  "unknown interpolation " + inQuotes(*interp) + " (linear, step or smooth)");
    }

    const json* keys = array(j, "keys", where, true);
    // An empty array is not returned on at once: the loop below does nothing and the error count
    // makes the result false. This keeps the rule that a curve has at least one key.
    if (keys && keys->empty()) error(at(where, "keys"), "expected at least one key");
    if (!keys) return false;
    const auto [fewest, most] = valueRange(out.kind);
    out.keys.reserve(keys->size());
    for (size_t i = 0; i < keys->size(); ++i) {
        std::string w = at(at(where, "keys"), i);
        const json& k = (*keys)[i];
        if (!object(k, w, {"t", "v"})) continue;
        AnimationKey key;
        auto t = number(k, "t", w, std::nullopt);
        if (t) key.t = *t;
        // Equal times are allowed, so 0, 0.5, 0.5 passes. An out-of-order key is still added and
        // becomes the one to compare with: 0, 0.5, 0.2, 0.3 gives one error, at 0.2, not two.
        if (t && !out.keys.empty() && key.t < out.keys.back().t)
            error(at(w, "t"), "keys out of time order");

        const json* v = member(k, "v");
        int n = 0;
        bool good = v != nullptr;
        // A bare number is short for an array of one: "v": 2 and "v": [2] both give n = 1. For
        // arrays the size limit of 4 is tested before the loop, which keeps key.v[n++] inside its
        // four slots.
        if (v && isFloat(*v)) {
            key.v[n++] = v->get<float>();
        } else if (v && v->is_array() && !v->empty() && v->size() <= 4) {
            for (const json& x : *v) {
                if (!isFloat(x))
                    good = false;
                else
                    key.v[n++] = x.get<float>();
            }
        } else {
            good = false;
        }
        if (!good) {
            error(at(w, "v"), v ? "expected 1 to 4 numbers" : "missing");
            continue;
        }
        // Other properties need no check here, as 1 to 4 numbers is already certain. For position,
        // [5] fails with "takes 2 or 3 numbers"; for rotation, [1, 2] fails with "takes 1 number".
        if (out.kind != AnimatedProperty::Other && (n < fewest || n > most)) {
            error(at(w, "v"), inQuotes(out.property) + " takes " + std::to_string(fewest) +
                                  (fewest == most ? "" : " or " + std::to_string(most)) +
                                  (most == 1 ? " number" : " numbers"));
            continue;
        }
        // The first key kept fixes the count for the whole curve. If it has two numbers, a later
        // key with three is an error, since evaluate() writes the same count at every time.
        if (out.keys.empty())
            out.count = n;
        else if (n != out.count)
            error(at(w, "v"),
                  "expected " + std::to_string(out.count) + " numbers, like the first key");
        // A key without a valid time is dropped, because the order test of the next key reads
        // keys.back().t.
        if (t) out.keys.push_back(key);
    }
    return result.errors.size() == errorsBefore;
}

// Reads the parameters before the layers, because transition() turns parameter names into indices
// into c.parameters. Those indices are stored in the conditions, so the order of the vector must
// not change afterwards.
AnimatorController Reader::controller(const std::string& name, const json& j,
                                      const std::string& where) {
    AnimatorController c;
    c.name = name;
    if (!object(j, where, {"updateMode", "parameters", "layers"})) return c;
    if (auto mode = text(j, "updateMode", where, "normal")) {
        if (*mode == "normal")
            c.updateMode = AnimatorUpdateMode::Normal;
        else if (*mode == "unscaled")
            c.updateMode = AnimatorUpdateMode::Unscaled;
        else
            error(at(where, "updateMode"),
                  "unknown update mode " + inQuotes(*mode) + " (normal or unscaled)");
    }
    if (const json* params = array(j, "parameters", where, false)) {
        for (size_t i = 0; i < params->size(); ++i) {
            std::string w = at(at(where, "parameters"), i);
            const json& p = (*params)[i];
            if (!object(p, w, {"name", "type", "default"})) continue;
            AnimatorParameter param;
            auto n = text(p, "name", w);
            auto type = text(p, "type", w);
            if (!n || !type) continue;
            param.name = std::move(*n);
            if (*type == "trigger") {
                param.type = AnimatorParameter::Type::Trigger;
                if (member(p, "default")) warning(at(w, "default"), "a trigger has no default");
            } else if (*type == "bool") {
                param.type = AnimatorParameter::Type::Bool;
                param.defaultValue = boolean(p, "default", w, false);
            } else {
                error(at(w, "type"), "unknown type " + inQuotes(*type) + " (trigger or bool)");
                continue;
            }
            // The lookup goes by name alone, so a trigger and a bool cannot share one. Otherwise a
            // condition could not tell which of the two it means.
            if (c.findParameter(param.name) >= 0) {
                error(at(w, "name"), "duplicate parameter " + inQuotes(param.name));
                continue;
            }
            c.parameters.push_back(std::move(param));
        }
    }
    const json* layers = array(j, "layers", where, true);
    if (layers && layers->empty()) error(at(where, "layers"), "expected at least one layer");
    if (!layers) return c;
    // Sized once up front, so the reference to c.layers[i] passed below stays valid and each layer
    // keeps its document index. Meanwhile layer() also sees c as const and uses it to look up
    // parameters.
    c.layers.resize(layers->size());
    for (size_t i = 0; i < layers->size(); ++i)
        layer((*layers)[i], at(at(where, "layers"), i), c, c.layers[i]);
    return c;
}

// Reads the states first, because the default and the transitions name states and are stored as
// indices into out.states.
void Reader::layer(const json& j, const std::string& where, const AnimatorController& c,
                   AnimatorLayer& out) {
    if (!object(j, where, {"name", "default", "states", "transitions"})) return;
    if (auto n = text(j, "name", where, "")) out.name = std::move(*n);

    const json* states = array(j, "states", where, true);
    if (states && states->empty()) error(at(where, "states"), "expected at least one state");
    if (!states) return;
    for (size_t i = 0; i < states->size(); ++i) {
        std::string w = at(at(where, "states"), i);
        const json& s = (*states)[i];
        if (!object(s, w, {"name", "clip", "speed"})) continue;
        AnimatorState state;
        auto n = text(s, "name", w);
        if (!n) continue;
        state.name = std::move(*n);
        // The name is reserved for "from" only. As no state can bear it, a transition whose "to"
        // is "any" fails as an unknown state.
        if (state.name == "any") {
            error(at(w, "name"), "\"any\" stands for every state in transitions; pick another");
            continue;
        }
        if (out.findState(state.name) >= 0) {
            error(at(w, "name"), "duplicate state " + inQuotes(state.name));
            continue;
        }
        // Leaving the clip out and writing null mean the same: the pointer stays null and the
        // state only waits.
        if (const json* clip = member(s, "clip"); clip && !clip->is_null()) {
            if (!clip->is_string()) {
                error(at(w, "clip"), "expected a clip name or null");
            } else {
                const std::string& cn = clip->get_ref<const std::string&>();
                // Clips of this document win over stored ones of the same name. That matters
                // because load() will replace the stored one, and a pointer to it would then
                // dangle.
                auto found = clips.find(cn);
                if (found != clips.end())
                    state.clip = found->second;
                else if (const AnimationClip* stored = assets.get<AnimationClip>(cn))
                    state.clip = stored;
                else
                    error(at(w, "clip"), "unknown clip " + inQuotes(cn));
            }
        }
        // The minimum is 0, so a state may stand still but a negative speed is refused.
        state.speed = number(s, "speed", w, 1.0f).value_or(1.0f);
        out.states.push_back(std::move(state));
    }
    // With no usable state, each name in the default and the transitions would be reported as
    // unknown, hiding the real cause.
    if (out.states.empty()) return;

    if (const json* d = member(j, "default")) {
        // Without a "default" member defaultState stays 0, the first state listed. The index is
        // stored only once it is known to be valid.
        int index = d->is_string() ? out.findState(d->get_ref<const std::string&>()) : -1;
        if (!d->is_string())
            error(at(where, "default"), "expected a state name");
        else if (index < 0)
            error(at(where, "default"), "unknown state " + inQuotes(d->get<std::string>()));
        else
            out.defaultState = index;
    }

    if (const json* ts = array(j, "transitions", where, false)) {
        for (size_t i = 0; i < ts->size(); ++i) {
            AnimatorTransition t;
            int from = -1;
            if (!transition((*ts)[i], at(at(where, "transitions"), i), c, out, from, t)) continue;
            // Here -1 can only mean "any": for a missing or unknown source transition() has
            // returned false and the entry was skipped. Transitions keep their document order in
            // both lists.
            if (from < 0)
                out.anyState.push_back(std::move(t));
            else
                out.states[static_cast<size_t>(from)].transitions.push_back(std::move(t));
        }
    }
}

// Resolves the state and parameter names of one transition to indices. from becomes -1 both for
// "any" and for an unknown state, so it may be used only when the result is true.
bool Reader::transition(const json& j, const std::string& where, const AnimatorController& c,
                        const AnimatorLayer& l, int& from, AnimatorTransition& out) {
    if (!object(j, where, {"from", "to", "conditions", "exitTime"})) return false;
    size_t errorsBefore = result.errors.size();
    if (auto f = text(j, "from", where)) {
        from = *f == "any" ? -1 : l.findState(*f);
        if (*f != "any" && from < 0) error(at(where, "from"), "unknown state " + inQuotes(*f));
    }
    if (auto to = text(j, "to", where)) {
        out.to = l.findState(*to);
        if (out.to < 0) error(at(where, "to"), "unknown state " + inQuotes(*to));
    }
    // The member test comes first because number() without a fallback reports a missing key, and
    // an exit time is optional. There is no upper limit: normalized time counts loops, so 1.5
    // means halfway through the second pass of a looping clip.
    if (member(j, "exitTime"))
        if (auto e = number(j, "exitTime", where, std::nullopt)) out.exitTime = *e;

    if (const json* conds = array(j, "conditions", where, false)) {
        for (size_t i = 0; i < conds->size(); ++i) {
            std::string w = at(at(where, "conditions"), i);
            const json& cj = (*conds)[i];
            if (!object(cj, w, {"trigger", "bool", "value"})) continue;
            const bool isTrigger = member(cj, "trigger") != nullptr;
            // Equal when both keys are present or neither is, and each condition must name exactly
            // one parameter.
            if (isTrigger == (member(cj, "bool") != nullptr)) {
                error(w, "expected either \"trigger\" or \"bool\"");
                continue;
            }
            const char* key = isTrigger ? "trigger" : "bool";
            auto name = text(cj, key, w);
            if (!name) continue;
            const int p = c.findParameter(*name);
            const auto want =
                isTrigger ? AnimatorParameter::Type::Trigger : AnimatorParameter::Type::Bool;
            if (p < 0) {
                error(at(w, key), std::string("unknown ") + key + " " + inQuotes(*name));
                continue;
            }
            // Catches a parameter used under the wrong key: if "open" is declared as a bool,
            // {"trigger": "open"} gives "open" is a bool, not a trigger.
            if (c.parameters[static_cast<size_t>(p)].type != want) {
                error(at(w, key),
                      inQuotes(*name) + " is " +
                          (isTrigger ? "a bool, not a trigger" : "a trigger, not a bool"));
                continue;
            }
            AnimatorCondition cond;
            cond.parameter = p;
            if (isTrigger) {
                out.hasTrigger = true;
                if (member(cj, "value")) warning(at(w, "value"), "a trigger takes no value");
            } else {
                // {"bool": "open"} alone asks for true; waiting for false has to be written out
                // with "value": false.
                cond.value = boolean(cj, "value", w, true);
            }
            out.conditions.push_back(cond);
        }
    }
    // Tested before the check below, so a transition whose only condition was faulty is not also
    // told that it needs one. A transition with neither a condition nor an exit time is refused
    // because it would have nothing to wait for.
    if (result.errors.size() != errorsBefore) return false;
    if (out.conditions.empty() && !out.exitTime) {
        error(where, "needs a condition or an exit time");
        return false;
    }
    return true;
}

}  // namespace

// Works in two phases. First everything is read into local vectors, with states pointing at local
// clips; then, if there was no error, clips are moved into assets, the states' pointers are
// switched to the stored copies, and the controllers follow. The order matters: controllers need
// the final clip addresses before they are stored.
AnimationLoadResult AnimationLibrary::load(const json& doc, Assets& assets,
                                           std::string_view whereView) {
    AnimationLoadResult result;
    Reader r{result, assets, {}};
    const std::string where(whereView);
    if (!doc.is_object()) {
        r.error(where, "expected an object with \"clips\" and \"controllers\"");
        return result;
    }
    // The result can be ignored, as doc is known to be an object; the call is made for its unknown
    // key warnings.
    r.object(doc, where, {"clips", "controllers"});

    // Clips first, so controllers of the same document can name them.
    std::vector<AnimationClip> clips;
    if (const json* cj = r.member(doc, "clips")) {
        if (!cj->is_object()) {
            r.error(at(where, "clips"), "expected an object of clips by name");
        } else {
            clips.reserve(cj->size());
            for (const auto& [name, value] : cj->items())
                clips.push_back(r.clip(name, value, at(at(where, "clips"), name)));
        }
    }
    // Placeholders until the clips are stored: controllers keep pointers to the stored copies.
    for (const AnimationClip& c : clips) r.clips[c.name] = &c;

    // States read from here on hold addresses of elements of clips, so that vector must not grow
    // or be reordered until the pointers have been switched below.
    std::vector<AnimatorController> controllers;
    if (const json* cj = r.member(doc, "controllers")) {
        if (!cj->is_object())
            r.error(at(where, "controllers"), "expected an object of controllers by name");
        else
            for (const auto& [name, value] : cj->items())
                controllers.push_back(
                    r.controller(name, value, at(at(where, "controllers"), name)));
    }
    // The last exit before assets is changed. It covers clips and controllers alike, so one bad
    // controller also keeps the sound clips out.
    if (!result.ok()) return result;

    // Maps the address of each local clip to its stored copy.
    std::map<const AnimationClip*, const AnimationClip*> stored;
    for (AnimationClip& c : clips) {
        const AnimationClip* placeholder = &c;
        // The name is copied out first because c is moved in the same call that takes the name.
        // The local element itself stays in place after the move, so its address still works as a
        // key.
        std::string name = c.name;
        stored[placeholder] = &assets.add<AnimationClip>(std::move(name), std::move(c));
    }
    for (AnimatorController& c : controllers) {
        for (AnimatorLayer& l : c.layers)
            for (AnimatorState& s : l.states) {
                // A state without a clip, or with one that was in assets before this load, is not
                // in the map and keeps its pointer. The switch must come before the curve count
                // below, since the local clips have already been moved from. For clips of 3, 7 and
                // 2 curves maxCurves becomes 7.
                if (auto it = stored.find(s.clip); it != stored.end()) s.clip = it->second;
                if (s.clip)
                    l.maxCurves = std::max(l.maxCurves, static_cast<int>(s.clip->curves.size()));
            }
        std::string name = c.name;
        assets.add<AnimatorController>(std::move(name), std::move(c));
    }
    return result;
}

namespace {
// Syntax errors name `source` (the file); data errors name `where`.
AnimationLoadResult parseAndLoad(std::string_view text, Assets& assets, std::string_view source,
                                 std::string_view where) {
    // If the text does not parse, nothing reaches load() and only the parser's errors are
    // returned. Otherwise its warnings are put ahead of those from load(). The parsed document may
    // die with this function, because clips and controllers hold copies of its strings and
    // numbers.
    DataIssues issues;
    std::optional<json> doc = parseJson(text, std::string(source), issues);
    if (!doc) {
        AnimationLoadResult result;
        result.errors = std::move(issues.errors);
        return result;
    }
    AnimationLoadResult result = AnimationLibrary::load(*doc, assets, where);
    result.warnings.insert(result.warnings.begin(), issues.warnings.begin(), issues.warnings.end());
    return result;
}
}  // namespace

AnimationLoadResult AnimationLibrary::loadText(std::string_view text, Assets& assets,
                                               std::string_view where) {
    // Text has no file name, so where also serves as the source in syntax errors.
    return parseAndLoad(text, assets, where, where);
}

AnimationLoadResult AnimationLibrary::loadFile(const std::string& path, Assets& assets,
                                               std::string_view where) {
    std::error_code ec;
    std::string text;
    // The overload taking ec reports failure by returning false instead of throwing. A missing
    // file, a directory and a failed read all end in the same message.
    if (!std::filesystem::is_regular_file(path, ec) || !readWholeFile(path, text)) {
        AnimationLoadResult result;
        result.errors.push_back(path + ": cannot read the file");
        return result;
    }
    return parseAndLoad(text, assets, path, where);
}

}  // namespace platform
