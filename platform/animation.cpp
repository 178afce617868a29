/*
 * Runs data-driven state machines that pose a scene object and its descendants and call its
 * methods. AnimationSystem::update() advances the listed, enabled animators; for each layer that
 * moves the clip time, fires the events passed, takes at most one transition and writes the clip's
 * values through applyLayer(). Runtime state is rebuilt lazily from the controller, on the first
 * use after a change. Events and property writes call code that can change the animator in
 * mid-step, so bindSerial_ and the layer's entry counter are compared after such calls, and Flow
 * tells the callers whether to go on.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace platform {

namespace {

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Events fire when the clip time passes them: from < t <= to. A `from` below 0 takes in t = 0.
constexpr float kFromEntry = -1.0f;

// Passes of a looping clip that fire their events within one update; a longer stall skips ahead.
constexpr uint32_t kMaxLoopPasses = 64;

}  // namespace

// ---------------- data ----------------

void AnimationCurve::evaluate(float t, float* out) const {
    // front() and back() below need a key, so a curve without any yields zeros.
    if (keys.empty()) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    const AnimationKey* k = &keys.front();
    if (keys.size() > 1 && t > keys.front().t) {
        if (t >= keys.back().t) {
            k = &keys.back();
        } else {
            // Finds the first key later than t, so a is the last key at or before t; the checks
            // above make sure both exist. With keys at 0 and 2 holding 10 and 20, t = 0.5 gives u
            // = 0.25 and the value 12.5. Smooth turns u into 0.15625, which gives 11.5625.
            auto next =
                std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float time, const AnimationKey& key) { return time < key.t; });
            const AnimationKey& a = *(next - 1);
            const AnimationKey& b = *next;
            if (interpolation != Interpolation::Step) {
                float span = b.t - a.t;
                float u = span > 0 ? (t - a.t) / span : 1.0f;
                if (interpolation == Interpolation::Smooth) u = u * u * (3 - 2 * u);
                for (int i = 0; i < count; ++i) out[i] = a.v[i] + (b.v[i] - a.v[i]) * u;
                return;
            }
            k = &a;
        }
    }
    std::copy(k->v, k->v + count, out);
}

int AnimatorLayer::findState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findLayer(std::string_view n) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == n) return static_cast<int>(i);
    return -1;
}

// ---------------- Animator ----------------

Animator::Animator(const Animator& other)
    : Component(other),
      controller(other.controller),
      speed(other.speed),
      updateModeOverride_(other.updateModeOverride_) {}

// The system's list holds raw pointers, so a listed animator has to leave it before its memory
// goes. If onDisable() or onDestroy() has already done this, registered_ is false.
Animator::~Animator() {
    if (registered_ && system_) system_->remove(*this);
}

AnimatorUpdateMode Animator::updateMode() const {
    if (updateModeOverride_) return *updateModeOverride_;
    return controller ? controller->updateMode : AnimatorUpdateMode::Normal;
}

void Animator::onEnable() {
    // Like a fresh start when the object comes back; the first enable keeps parameters set
    // while the scene was being built.
    if (everEnabled_) bindPending_ = true;
    everEnabled_ = true;
    engine().animation().add(*this);
}

void Animator::onDisable() {
    if (registered_) system_->remove(*this);
}

void Animator::onDestroy() {
    if (registered_) system_->remove(*this);
}

// Assigning controller or calling rewind() leaves values_ and layers_ as they were until this
// runs. Code that indexes them must call it first or, in const methods, test the same two
// conditions, because the vectors may still have another controller's sizes.
void Animator::ensureBound() {
    if (bindPending_ || bound_ != controller) bind();
}

void Animator::bind() {
    bound_ = controller;
    bindPending_ = false;
    // Makes alive() false for a step already under way, so that it ends before using indices or
    // references into the rebuilt vectors.
    ++bindSerial_;
    if (!bound_) {
        values_.clear();
        layers_.clear();
        return;
    }
    values_.resize(bound_->parameters.size());
    for (size_t i = 0; i < values_.size(); ++i) {
        const AnimatorParameter& p = bound_->parameters[i];
        // Triggers start unset whatever their defaultValue; only bools take it.
        values_[i] = p.type == AnimatorParameter::Type::Bool && p.defaultValue;
    }
    layers_.resize(bound_->layers.size());
    for (size_t i = 0; i < layers_.size(); ++i) {
        const AnimatorLayer& def = bound_->layers[i];
        layers_[i].targets.clear();
        // Lets resolveTargets() refill the list on later state changes without allocating, as long
        // as maxCurves covers the clip.
        layers_[i].targets.reserve(static_cast<size_t>(def.maxCurves));
        enter(i, def.defaultState);
    }
}

// The entry counter changes even when the same state is entered again, which is how running loops
// notice a restart and applyLayer() sees that its targets are stale. After bind() or play(),
// entered stays true and the next update fires the events at t = 0; stepLayer() clears it when it
// fires them itself.
void Animator::enter(size_t layer, int state) {
    Layer& l = layers_[layer];
    l.state = state;
    l.time = 0;
    l.loops = 0;
    l.entered = true;
    ++l.entry;
}

// Searches controller, not bound_, so a setter must call ensureBound() before using the index on
// values_. A parameter of the other type counts as not found. The warning is keyed by controller
// and name alone: after a failed setBool(), a failed getBool() of the same name stays silent, even
// on another animator with that controller.
int Animator::parameterIndex(std::string_view name, AnimatorParameter::Type type,
                             const char* action) const {
    const AnimatorController* c = controller;
    int i = c ? c->findParameter(name) : -1;
    if (i >= 0 && c->parameters[static_cast<size_t>(i)].type == type) return i;
    AnimationSystem& sys = engine().animation();
    if (sys.firstParameterWarning(c, name)) {
        const char* kind = type == AnimatorParameter::Type::Trigger ? "trigger" : "bool";
        std::string msg = "animator on " + inQuotes(gameObject().path()) + ": " + action + " " +
                          inQuotes(name) + ": ";
        if (!c)
            msg += "no controller";
        else if (i >= 0)
            msg += std::string("not a ") + kind + " of controller " + inQuotes(c->name);
        else
            msg += std::string("no such ") + kind + " in controller " + inQuotes(c->name);
        engine().log().warning(msg);
    }
    return -1;
}

void Animator::setTrigger(std::string_view name) {
    // Recorded before the lookup, so calls with an unknown name are in the trace as well.
    if (engine().recording())
        engine().record({TraceEvent::Kind::Trigger, std::string(name), gameObject().path(), 0});
    int i = parameterIndex(name, AnimatorParameter::Type::Trigger, "set trigger");
    if (i < 0) return;
    ensureBound();
    values_[static_cast<size_t>(i)] = 1;
}

void Animator::resetTrigger(std::string_view name) {
    int i = parameterIndex(name, AnimatorParameter::Type::Trigger, "reset trigger");
    if (i < 0) return;
    ensureBound();
    values_[static_cast<size_t>(i)] = 0;
}

bool Animator::isTriggerSet(std::string_view name) const {
    int i = parameterIndex(name, AnimatorParameter::Type::Trigger, "read trigger");
    // A const method can't bind. The pending bind() will clear every trigger, so false is already
    // the right answer.
    if (i < 0 || bindPending_ || bound_ != controller) return false;
    return values_[static_cast<size_t>(i)] != 0;
}

void Animator::setBool(std::string_view name, bool value) {
    if (engine().recording())
        engine().record(
            {TraceEvent::Kind::Bool, std::string(name), gameObject().path(), value ? 1.0 : 0.0});
    int i = parameterIndex(name, AnimatorParameter::Type::Bool, "set bool");
    if (i < 0) return;
    ensureBound();
    values_[static_cast<size_t>(i)] = value;
}

bool Animator::getBool(std::string_view name) const {
    int i = parameterIndex(name, AnimatorParameter::Type::Bool, "read bool");
    if (i < 0) return false;
    // Gives the value that bind() will store, since values_ may be empty or belong to another
    // controller.
    if (bindPending_ || bound_ != controller)
        return controller->parameters[static_cast<size_t>(i)].defaultValue;
    return values_[static_cast<size_t>(i)] != 0;
}

std::string_view Animator::currentState(int layer) const {
    if (!controller || layer < 0 || layer >= layerCount()) return {};
    const AnimatorLayer& def = controller->layers[static_cast<size_t>(layer)];
    // The default state is the one the pending bind() will enter; layers_ can't be indexed yet.
    if (bindPending_ || bound_ != controller)
        return def.states[static_cast<size_t>(def.defaultState)].name;
    return def.states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].state)].name;
}

float Animator::normalizedTime(int layer) const {
    if (!controller || bindPending_ || bound_ != controller || layer < 0 || layer >= layerCount())
        return 0;
    const Layer& l = layers_[static_cast<size_t>(layer)];
    return normalized(
        l, controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(l.state)]);
}

// With length 2, loops 3 and time 0.5 the result is 3.25. A clip of zero length counts as finished
// from the start, so an exitTime of 1 holds at once and nothing is divided by zero.
float Animator::normalized(const Layer& l, const AnimatorState& s) {
    if (!s.clip) return l.time;
    if (s.clip->length <= 0) return 1.0f + l.time;
    return static_cast<float>(l.loops) + l.time / s.clip->length;
}

bool Animator::play(std::string_view state, int layer) {
    // Binding comes first, or a rebind still pending would put the layer back in its default state
    // at the next update.
    ensureBound();
    int s = -1;
    if (bound_ && layer >= 0 && layer < layerCount())
        s = bound_->layers[static_cast<size_t>(layer)].findState(state);
    if (s < 0) {
        std::string msg =
            "animator on " + inQuotes(gameObject().path()) + ": play " + inQuotes(state) + ": ";
        if (!bound_)
            msg += "no controller";
        else if (layer < 0 || layer >= layerCount())
            msg += "no layer " + std::to_string(layer);
        else
            msg += "no such state in controller " + inQuotes(bound_->name);
        engine().log().warning(msg);
        return false;
    }
    enter(static_cast<size_t>(layer), s);
    // While unregistered, the animator only stores the state. The first onEnable() keeps it, but a
    // later one asks for a rebind and so returns to the default state.
    if (registered_) applyLayer(static_cast<size_t>(layer), bindSerial_);
    return true;
}

void Animator::advance(float clockDt) {
    ensureBound();
    if (!bound_ || clockDt <= 0) return;  // a paused clock: the state machine stands still too
    // A speed of 0 or less stops the clip time but, unlike a paused clock, still lets transitions
    // happen and values be written.
    float dt = clockDt * std::max(speed, 0.0f);
    // Read after ensureBound(), which may bump it. Flow::NextLayer lets the loop go on, as only
    // the one layer changed state; Flow::Stop ends the whole update.
    const uint32_t serial = bindSerial_;
    for (size_t i = 0; i < layers_.size(); ++i)
        if (stepLayer(i, dt, serial) == Flow::Stop) return;
}

Animator::Flow Animator::stepLayer(size_t li, float dt, uint32_t serial) {
    const AnimatorLayer& def = bound_->layers[li];
    Flow f = Flow::Go;
    // The flag is cleared before the events fire: a handler that calls play() sets it again, and
    // clearing it afterwards would lose the new state's events at t = 0.
    if (layers_[li].entered) {
        // The state was entered since the last update: its time starts now.
        layers_[li].entered = false;
        f = fireEvents(li, kFromEntry, 0, serial);
    } else {
        const AnimatorState& st = def.states[static_cast<size_t>(layers_[li].state)];
        f = advanceTime(li, dt * st.speed, serial);
    }
    if (f != Flow::Go) return f;

    // Flow::Go means that the events neither rebound the animator nor entered another state here,
    // so this reference and the state index hold.
    Layer& l = layers_[li];
    const AnimatorState& st = def.states[static_cast<size_t>(l.state)];
    const AnimatorTransition* chosen = nullptr;
    for (const AnimatorTransition& t : def.anyState) {
        // Without a trigger, an "any" transition into the current state would restart it
        // every frame.
        if (t.to == l.state && !t.hasTrigger) continue;
        if (conditionsHold(t, l, st)) {
            chosen = &t;
            break;
        }
    }
    if (!chosen)
        for (const AnimatorTransition& t : st.transitions)
            if (conditionsHold(t, l, st)) {
                chosen = &t;
                break;
            }
    if (chosen) {
        // Triggers are cleared before the new state's events fire, so one that a handler sets
        // again is kept. The layers share values_: a trigger used here is already gone when a
        // later layer tests it in the same update.
        for (const AnimatorCondition& c : chosen->conditions)
            if (bound_->parameters[static_cast<size_t>(c.parameter)].type ==
                AnimatorParameter::Type::Trigger)
                values_[static_cast<size_t>(c.parameter)] = 0;
        enter(li, chosen->to);
        layers_[li].entered = false;
        f = fireEvents(li, kFromEntry, 0, serial);
        if (f != Flow::Go) return f;
    }
    return applyLayer(li, serial);
}

bool Animator::conditionsHold(const AnimatorTransition& t, const Layer& l,
                              const AnimatorState& st) const {
    // The tolerance absorbs rounding in the summed time: with an exitTime of 1, a normalized time
    // of 0.999995 passes.
    if (t.exitTime && normalized(l, st) + 1e-5f < *t.exitTime) return false;
    for (const AnimatorCondition& c : t.conditions) {
        bool set = values_[static_cast<size_t>(c.parameter)] != 0;
        if (bound_->parameters[static_cast<size_t>(c.parameter)].type ==
            AnimatorParameter::Type::Trigger) {
            if (!set) return false;
        } else if (set != c.value) {
            return false;
        }
    }
    return true;
}

Animator::Flow Animator::advanceTime(size_t li, float dt, uint32_t serial) {
    Layer& l = layers_[li];
    const AnimationClip* clip = bound_->layers[li].states[static_cast<size_t>(l.state)].clip;
    // Both ends are copied and the new time is stored before any event fires. Storing it
    // afterwards would overwrite the reset that play() makes from a handler.
    const float from = l.time;
    const float to = l.time + dt;
    if (!clip || !clip->loop || clip->length <= 0) {
        // Time runs on past the end, so exit times above 1 can be reached, while events stop at
        // the end. With length 2, a step from 1.9 to 2.1 fires those after 1.9 up to 2, and the
        // next update returns early.
        l.time = to;
        if (!clip || from >= clip->length) return Flow::Go;
        return fireEvents(li, from, std::min(to, clip->length), serial);
    }
    const float len = clip->length;
    if (to < len) {
        l.time = to;
        return fireEvents(li, from, to, serial);
    }
    // Wrapped: the rest of this pass, whole passes, then the start of the current one.
    const float wrapped = std::fmod(to, len);
    // Rounded because the division may land just beside a whole number. With len 1, from 0.8 and
    // dt 1.5, to is 2.3, wrapped 0.3 and passes 2: events fire from 0.8 to 1, over one full pass,
    // then from 0 to 0.3.
    const auto passes = static_cast<uint32_t>(std::max(1.0f, std::round((to - wrapped) / len)));
    l.time = wrapped;
    l.loops += passes;
    if (Flow f = fireEvents(li, from, len, serial); f != Flow::Go) return f;
    // Starts at 1 because the rest of the first pass has just fired. The cap limits events only;
    // loops already counts every pass.
    for (uint32_t p = 1; p < std::min(passes, kMaxLoopPasses); ++p)
        if (Flow f = fireEvents(li, kFromEntry, len, serial); f != Flow::Go) return f;
    return fireEvents(li, kFromEntry, wrapped, serial);
}

Animator::Flow Animator::fireEvents(size_t li, float from, float to, uint32_t serial) {
    const uint32_t entry = layers_[li].entry;
    const AnimationClip* clip =
        bound_->layers[li].states[static_cast<size_t>(layers_[li].state)].clip;
    if (!clip) return Flow::Go;
    for (size_t i = 0; i < clip->events.size(); ++i) {
        const AnimationEvent& e = clip->events[i];
        // Leaving out from and taking in to makes an event on the boundary of two updates fire
        // once. The break relies on the events being in time order.
        if (e.t <= from) continue;
        if (e.t > to) break;
        bool received = gameObject().sendMessage(e.method);
        if (!received && engine().animation().firstWarning(clip, static_cast<int>(i),
                                                           AnimationSystem::WarnKind::NoReceiver))
            engine().log().warning("animation " + inQuotes(clip->name) + " on " +
                                   inQuotes(gameObject().path()) + ": event " + inQuotes(e.method) +
                                   ": no component has this method");
        // The handler may have disabled us, swapped the controller or changed the state.
        if (!alive(serial)) return Flow::Stop;
        // Must follow the alive() test: a rebind may have left fewer layers, and then li would be
        // out of range.
        if (layers_[li].entry != entry) return Flow::NextLayer;
    }
    return Flow::Go;
}

void Animator::resolveTargets(size_t li) {
    Layer& l = layers_[li];
    const AnimationClip* clip = bound_->layers[li].states[static_cast<size_t>(l.state)].clip;
    l.targets.clear();
    l.targetEntry = l.entry;
    l.targetEpoch = scene().destructionEpoch();
    if (!clip) return;
    for (size_t i = 0; i < clip->curves.size(); ++i) {
        const AnimationCurve& c = clip->curves[i];
        GameObject* o = c.path.empty() ? &gameObject() : gameObject().find(c.path);
        if (!o && engine().animation().firstWarning(clip, static_cast<int>(i),
                                                    AnimationSystem::WarnKind::MissingTarget))
            engine().log().warning("animation " + inQuotes(clip->name) + " on " +
                                   inQuotes(gameObject().path()) + ": no object at " +
                                   inQuotes(c.path));
        // A missing object still gets an entry, because applyLayer() pairs targets with curves by
        // index; it searches again for the null ones.
        l.targets.push_back({o, false});
    }
}

Animator::Flow Animator::applyLayer(size_t li, uint32_t serial) {
    {
        Layer& l = layers_[li];
        // A changed epoch means objects were destroyed, so the cached pointers may dangle and are
        // looked up afresh.
        if (l.targetEntry != l.entry || l.targetEpoch != scene().destructionEpoch())
            resolveTargets(li);
    }
    const uint32_t entry = layers_[li].entry;
    const AnimationClip* clip =
        bound_->layers[li].states[static_cast<size_t>(layers_[li].state)].clip;
    if (!clip) return Flow::Go;
    const float t = clip->loop ? layers_[li].time : std::min(layers_[li].time, clip->length);
    for (size_t i = 0; i < clip->curves.size(); ++i) {
        const AnimationCurve& c = clip->curves[i];
        GameObject* o = layers_[li].targets[i].object;
        if (!o) {
            // Made since the last look? (A missing target was warned about once already.)
            o = layers_[li].targets[i].object = gameObject().find(c.path);
            if (!o) continue;
        }
        float v[4];
        c.evaluate(t, v);
        // The |= below calls animate() on every component, even after one has taken the value; a
        // short-circuiting || would stop at the first.
        bool taken = false;
        // Index loop: a component may add others.
        for (size_t k = 0; k < o->components().size(); ++k)
            taken |= o->components()[k]->animate(c.property, v, c.count);
        if (!taken) {
            switch (c.kind) {
                case AnimatedProperty::Position: {
                    Vec3 p = o->localPosition();
                    // Keys with two numbers leave z as it is.
                    Vec3 n{v[0], v[1], c.count > 2 ? v[2] : p.z};
                    if (n != p) o->setLocalPosition(n);
                    break;
                }
                case AnimatedProperty::Scale: {
                    Vec3 s = o->localScale();
                    Vec3 n{v[0], v[1], c.count > 2 ? v[2] : s.z};
                    if (n != s) o->setLocalScale(n);
                    break;
                }
                case AnimatedProperty::Rotation:
                    if (o->localRotation() != v[0]) o->setLocalRotation(v[0]);
                    break;
                case AnimatedProperty::Active:
                    if (o->activeSelf() != (v[0] > 0.5f)) o->setActive(v[0] > 0.5f);
                    break;
                case AnimatedProperty::Other: {
                    Target& target = layers_[li].targets[i];
                    // Spares the search through the system's warning list on each update.
                    // Resolving the targets again resets this flag, and firstWarning() then still
                    // keeps the message from repeating.
                    if (target.unclaimedWarned) break;
                    target.unclaimedWarned = true;
                    if (engine().animation().firstWarning(clip, static_cast<int>(i),
                                                          AnimationSystem::WarnKind::Unclaimed))
                        engine().log().warning("animation " + inQuotes(clip->name) + " on " +
                                               inQuotes(gameObject().path()) +
                                               ": no component at " + inQuotes(c.path) + " takes " +
                                               inQuotes(c.property));
                    break;
                }
            }
        }
        // A component or setActive() may have led to this animator being unregistered or rebound,
        // for example through a curve that switches off its own object.
        if (!alive(serial)) return Flow::Stop;
        if (layers_[li].entry != entry) return Flow::NextLayer;
    }
    return Flow::Go;
}

// ---------------- AnimationSystem ----------------

AnimationSystem::AnimationSystem(Engine& engine) : engine_(&engine) {
    animators_.reserve(256);
    warned_.reserve(32);
}

AnimationSystem::~AnimationSystem() {
    // Animators still listed outlive us only during engine teardown; let them forget us.
    for (Animator* a : animators_)
        if (a) a->registered_ = false;
}

void AnimationSystem::add(Animator& a) {
    if (a.registered_) return;
    a.system_ = this;
    a.systemIndex_ = animators_.size();
    a.registered_ = true;
    animators_.push_back(&a);
}

void AnimationSystem::remove(Animator& a) {
    if (!a.registered_ || a.system_ != this) return;
    // Nulling the slot instead of erasing it keeps the other animators' indices right and lets a
    // running update() pass continue. An animator added again gets a new slot at the end.
    animators_[a.systemIndex_] = nullptr;
    a.registered_ = false;
    ++holes_;
}

void AnimationSystem::compact() {
    if (holes_ == 0) return;
    std::erase(animators_, nullptr);
    // remove() finds its slot through systemIndex_, so the indices must be renewed once the
    // entries have moved.
    for (size_t i = 0; i < animators_.size(); ++i) animators_[i]->systemIndex_ = i;
    holes_ = 0;
}

void AnimationSystem::update(float dt, float unscaledDt) {
    compact();
    // Animators enabled during this pass start on the next frame.
    const size_t n = animators_.size();
    // Goes by index and reads each slot afresh, since advance() can run code that adds animators,
    // which may reallocate the vector, or removes them, which leaves nulls.
    for (size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i];
        if (!a || !a->enabled) continue;
        a->advance(a->updateMode() == AnimatorUpdateMode::Unscaled ? unscaledDt : dt);
    }
    compact();
}

bool AnimationSystem::firstWarning(const void* owner, int index, WarnKind kind) {
    // The owner is compared by address, so animators sharing a clip share its warnings. The kind
    // keeps event and curve numbers apart.
    for (const WarnKey& k : warned_)
        if (k.owner == owner && k.index == index && k.kind == kind) return false;
    warned_.push_back({owner, index, kind});
    return true;
}

bool AnimationSystem::firstParameterWarning(const AnimatorController* c, std::string_view name) {
    for (const auto& [controller, n] : warnedParameters_)
        if (controller == c && n == name) return false;
    // Stores a copy of the name, as the caller's view may not outlive the call.
    warnedParameters_.emplace_back(c, std::string(name));
    return true;
}

}  // namespace platform
