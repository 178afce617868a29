/*
 * Evaluates colour gradients, moves particles and trails forward in game time, and turns both into
 * quads for drawing. ParticleSystems refreshes its component lists and then calls simulate on the
 * active ones; drawing is a separate pass through the const appendQuads methods, which read the
 * live state and change nothing in it. An emitter keeps its live particles packed in the first
 * live_.count entries of a pool, while a trail uses a ring in which live_.first marks the oldest
 * point. Both are sized in awake and again in start, and until then spawn and push find no room
 * and store nothing.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/draw_world.h"
#include "platform/engine.h"
#include "platform/sprite.h"

namespace platform {

namespace {

constexpr float kGravity = 9.81f;
// Shortest cycle simulated, so a zero duration cannot spin the emission loop.
constexpr float kMinDuration = 1e-3f;
// Pools beyond this are a data mistake, not an effect a phone can draw.
constexpr int kMaxPool = 65536;

// Sizes a pool once; a no-op while it is in use or already the right size.
template <class T>
void sizePool(std::vector<T>& pool, int wanted, int minimum, int live, Component& c,
              const char* what) {
    size_t want = static_cast<size_t>(std::clamp(wanted, minimum, kMaxPool));
    // Returning here also skips the warning below: a request for 100000 warns when awake sizes the
    // pool to 65536, and the second call from start finds the size already right and stays silent.
    if (live > 0 || pool.size() == want) return;
    if (wanted > kMaxPool)
        c.engine().log().warning("ParticleSystem on " + c.gameObject().path() + ": " + what +
                                 " is " + std::to_string(wanted) + "; using " +
                                 std::to_string(kMaxPool));
    pool.assign(want, T{});
    // Assigning a smaller size keeps the old allocation, so this asks for the surplus memory back.
    pool.shrink_to_fit();
}

// Positive angles turn counter-clockwise: {1, 0} by 90 degrees gives {0, 1}.
Vec2 rotate(Vec2 v, float degrees) {
    float rad = degrees * kDegToRad;
    float c = std::cos(rad), s = std::sin(rad);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

Color lerp(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The scan lists hold inactive components too, so update asks this again on each call.
bool isActive(const Component& c) {
    const GameObject& o = c.gameObject();
    return c.enabled && o.activeInHierarchy() && !o.isDestroyed();
}

// Keys are short sorted arrays; both kinds step or blend the same way.
template <class Key, class Value, class Get>
Value evaluateKeys(const Key* keys, int n, float t, GradientMode mode, Value fallback, Get get) {
    if (n == 0) return fallback;
    // Times before the first key take its value and times after the last key take the last one's;
    // nothing is extrapolated.
    if (t <= keys[0].time) return get(keys[0]);
    for (int i = 1; i < n; ++i) {
        if (t > keys[i].time) continue;
        if (mode == GradientMode::Fixed) return get(keys[i]);
        float span = keys[i].time - keys[i - 1].time;
        // With keys of 1 at time 0 and 0 at time 0.5, t = 0.25 gives u = 0.5 and a blend of 0.5,
        // while Fixed would already have returned 0, the later key's value. Two keys at the same
        // time make a hard step: t equal to that time takes the first of them, and a slightly
        // larger t starts from the second.
        float u = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
        return lerp(get(keys[i - 1]), get(keys[i]), u);
    }
    return get(keys[n - 1]);
}

// Fills `to` with clamped, sorted keys and returns how many are in use. It throws before the
// caller has touched its own state, so a rejected gradient leaves the old one intact.
template <class Key, size_t N>
int copyKeys(std::span<const Key> from, std::array<Key, N>& to, const char* kind) {
    if (from.size() > N)
        throw std::invalid_argument("gradient: " + std::to_string(from.size()) + " " + kind +
                                    " keys, at most " + std::to_string(N));
    for (size_t i = 0; i < from.size(); ++i) {
        if (!std::isfinite(from[i].time))
            throw std::invalid_argument("gradient: " + std::string(kind) + " key " +
                                        std::to_string(i) + " has a time that is not a number");
        to[i] = from[i];
        to[i].time = clamp01(from[i].time);
    }
    // Clamping comes first, so times 1.2 and 1.5 both become 1 here; the stable sort keeps such
    // ties in the order they were given, which decides the side of the step each colour lands on.
    std::stable_sort(to.begin(), to.begin() + static_cast<std::ptrdiff_t>(from.size()),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    return static_cast<int>(from.size());
}

}  // namespace

// ---------------- Gradient ----------------

Gradient::Gradient(std::initializer_list<GradientColorKey> colors,
                   std::initializer_list<GradientAlphaKey> alphas, GradientMode m)
    : mode(m) {
    setKeys({colors.begin(), colors.size()}, {alphas.begin(), alphas.size()});
}

void Gradient::setKeys(std::span<const GradientColorKey> colors,
                       std::span<const GradientAlphaKey> alphas) {
    std::array<GradientColorKey, kMaxKeys> c{};
    std::array<GradientAlphaKey, kMaxKeys> a{};
    // Validate both before changing anything.
    int nc = copyKeys(colors, c, "colour");
    int na = copyKeys(alphas, a, "alpha");
    colors_ = c;
    alphas_ = a;
    colorCount_ = nc;
    alphaCount_ = na;
}

Color Gradient::evaluate(float t) const {
    Color rgb = evaluateKeys(colors_.data(), colorCount_, t, mode, Color::white(),
                             [](const GradientColorKey& k) { return k.color; });
    float alpha = evaluateKeys(alphas_.data(), alphaCount_, t, mode, 1.0f,
                               [](const GradientAlphaKey& k) { return k.alpha; });
    return {rgb.r, rgb.g, rgb.b, alpha};
}

// A constant range draws no random number, so it does not advance the engine's shared sequence.
float FloatRange::sample(Random& random) const { return min == max ? min : random.range(min, max); }

// ---------------- ParticleSystem ----------------

void ParticleSystem::setStartColor(Color c) {
    startColor_ = c;
    startFromGradient_ = false;
}

void ParticleSystem::setStartColorRandomFromGradient(const Gradient& g) {
    startGradient_ = g;
    startFromGradient_ = true;
}

void ParticleSystem::ensurePool() {
    sizePool(live_.pool, maxParticles, 0, live_.count, *this, "maxParticles");
}

void ParticleSystem::awake() { ensurePool(); }

void ParticleSystem::start() {
    // Settings made right after adding the component to a running scene count too.
    ensurePool();
    live_.started = true;
    if (playOnAwake) play();
}

void ParticleSystem::onEnable() {
    // The first enable comes before start, so it is left to start to begin playing, once the pool
    // has its final size. Later enables restart the effect here.
    if (live_.started && playOnAwake) play();
}

void ParticleSystem::onDisable() {
    clear();
    live_.playing = false;
    live_.emitting = false;
}

void ParticleSystem::play() {
    // A non-looping system whose cycle is over but whose last particles are still alive is playing
    // without emitting, so it passes this test and starts a new cycle. Those particles are kept.
    if (live_.playing && live_.emitting) return;
    live_.time = 0;
    live_.emitCarry = 0;
    live_.playing = true;
    live_.emitting = true;
}

void ParticleSystem::stop() {
    // Only the flags change: simulate goes on ageing and moving the live particles whatever
    // `playing` says.
    live_.playing = false;
    live_.emitting = false;
}

void ParticleSystem::clear() { live_.count = 0; }

void ParticleSystem::emit(int count) { spawn(count); }

// Appends up to count particles behind the live ones. What does not fit in the pool is dropped,
// not postponed, and a zero or negative count does nothing.
void ParticleSystem::spawn(int count) {
    int room = static_cast<int>(live_.pool.size()) - live_.count;
    count = std::min(count, room);
    if (count <= 0) return;
    Random& random = engine().random();
    const bool world = simulationSpace == SimulationSpace::World;
    const Affine2& toWorld = gameObject().localToWorld();
    const Vec2 scale = shapeScale.xy();
    const float arcDeg = std::clamp(arc, 0.0f, 360.0f);
    const float thickness = clamp01(radiusThickness);
    // Thickness is measured inward from the rim: radius 2 with thickness 0.25 leaves an inner
    // radius of 1.5.
    const float inner = radius * (1 - thickness);
    for (int n = 0; n < count; ++n) {
        Vec2 pos, dir;
        if (shape == EmitterShape::Circle) {
            float angle = random.range(0.0f, arcDeg);
            dir = rotate({1, 0}, angle);
            // Uniform over the ring's area.
            float r = std::sqrt(lerp(inner * inner, radius * radius, random.value()));
            pos = dir * r;
        } else {
            float u = random.range(-1.0f, 1.0f);
            pos = {u * radius, 0};
            // The lean follows the start point: at the right edge, u = 1, a 25 degree cone turns
            // local +y by -25 degrees, towards +x. In the middle particles go straight up.
            dir = rotate({0, 1}, -u * coneAngle);
        }
        pos = rotate({pos.x * scale.x, pos.y * scale.y}, shapeRotation);
        Vec2 scaledDir = rotate({dir.x * scale.x, dir.y * scale.y}, shapeRotation).normalized();
        // A scale of zero on an axis can flatten the direction to nothing; the unscaled direction
        // is then used so the particle still moves.
        dir = scaledDir == Vec2{} ? rotate(dir, shapeRotation) : scaledDir;

        Particle& p = live_.pool[static_cast<size_t>(live_.count++)];
        float speed = startSpeed.sample(random);
        if (world) {
            p.position = toWorld.apply(pos);
            // Normalizing after the transform keeps the object's scale out of the speed, so
            // startSpeed is in world units per second here.
            p.velocity = toWorld.applyVector(dir).normalized() * speed;
        } else {
            p.position = pos;
            p.velocity = dir * speed;
        }
        p.age = 0;
        // The lower limit keeps the division by lifetime in appendQuads away from zero.
        p.lifetime = std::max(1e-4f, startLifetime.sample(random));
        p.size = startSize.sample(random);
        p.rotation = startRotation.sample(random);
        p.color = startFromGradient_ ? startGradient_.evaluate(random.value()) : startColor_;
    }
}

// Walks dt through the cycle in pieces that end at the cycle's end. With a duration of 5, a clock
// at 4.9 and dt = 0.2, a looping system covers 4.9 to 5, wraps, then covers 0 to 0.1, so bursts
// near both ends fire.
void ParticleSystem::advanceEmission(float dt) {
    const double cycle = std::max(duration, kMinDuration);
    double remaining = dt;
    while (remaining > 0 && live_.emitting) {
        double t0 = live_.time;
        double t1 = std::min(cycle, t0 + remaining);
        remaining -= t1 - t0;

        live_.emitCarry += std::max(0.0f, rateOverTime) * static_cast<float>(t1 - t0);
        live_.emitCarry = std::min(live_.emitCarry, 1e6f);  // an absurd rate must not overflow
        // The fraction is carried over so that low rates are not lost: at 10 per second and steps
        // of 0.25, the first step has 2.5 and emits 2, the next has 3.0 and emits 3.
        int n = static_cast<int>(live_.emitCarry);
        live_.emitCarry -= static_cast<float>(n);
        spawn(n);
        // Each burst fires once per cycle, when the clock passes its time.
        for (const Burst& b : bursts)
            if (b.time >= t0 && b.time < t1) spawn(b.count);

        live_.time = t1;
        if (t1 >= cycle) {
            if (looping)
                live_.time = 0;
            else
                live_.emitting = false;
        }
    }
}

// Ageing does not depend on play, so particles from a bare emit() also live and die here.
void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    // Age and move the live ones first, so new particles start where they were emitted.
    Vec2 g{0, -kGravity * gravityModifier};
    // Gravity points down in the world, so for local particles it is turned into the emitter's
    // frame; a rotated emitter would otherwise pull them sideways.
    if (simulationSpace == SimulationSpace::Local) g = gameObject().worldToLocal().applyVector(g);
    for (int i = 0; i < live_.count;) {
        Particle& p = live_.pool[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last live particle fills the hole, and i stays put so that it is aged in this
            // pass too. This keeps the live ones packed but changes their drawing order.
            p = live_.pool[static_cast<size_t>(--live_.count)];
            continue;
        }
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (live_.emitting) advanceEmission(dt);
    // A finished cycle stays playing until its last particle dies.
    if (live_.playing && !live_.emitting && live_.count == 0) live_.playing = false;
}

Vec2 ParticleSystem::particlePosition(int i) const {
    Vec2 p = particle(i).position;
    return simulationSpace == SimulationSpace::World ? p : gameObject().localToWorld().apply(p);
}

void ParticleSystem::appendQuads(std::vector<DrawQuad>& out, uint32_t& sequence,
                                 const Affine2& toTarget) const {
    if (live_.count == 0) return;
    const bool local = simulationSpace == SimulationSpace::Local;
    // The frame places the centres, while the quad's axes below go through toTarget alone with the
    // object's rotation added. That is how the object's scale moves particles apart without
    // enlarging them.
    const Affine2 frame = local ? toTarget * gameObject().localToWorld() : toTarget;
    const float spin = local ? gameObject().rotation() : 0.0f;
    DrawQuad q;
    q.texture = sprite ? sprite->texture : nullptr;
    setQuadUv(q, sprite);
    q.sortKey = drawSortKey(sortingLayer, sortingOrder);
    for (int i = 0; i < live_.count; ++i) {
        const Particle& p = live_.pool[static_cast<size_t>(i)];
        // Stays below 1, because simulate removes a particle as soon as its age reaches its
        // lifetime.
        float life = p.age / p.lifetime;
        q.color = multiply(p.color, colorOverLifetime.evaluate(life));
        float size = p.size * lerp(sizeOverLifetimeStart, sizeOverLifetimeEnd, life);
        if (q.color.a <= 0 || size <= 0) continue;
        Vec2 c = frame.apply(p.position);
        float h = size * 0.5f;
        Vec2 ax = toTarget.applyVector(rotate({h, 0}, p.rotation + spin));
        Vec2 ay = toTarget.applyVector(rotate({0, h}, p.rotation + spin));
        q.pos[0] = c - ax - ay;
        q.pos[1] = c + ax - ay;
        q.pos[2] = c + ax + ay;
        q.pos[3] = c - ax + ay;
        q.sequence = sequence++;
        out.push_back(q);
    }
}

// ---------------- TrailRenderer ----------------

void TrailRenderer::ensureRing() {
    // Two is the smallest ring that can hold a segment.
    sizePool(live_.ring, capacity, 2, live_.count, *this, "trail capacity");
}

void TrailRenderer::awake() { ensureRing(); }
void TrailRenderer::start() { ensureRing(); }
// Re-enabled after a jump: no streak from where the object was.
void TrailRenderer::onEnable() { clear(); }

void TrailRenderer::clear() {
    live_.first = 0;
    live_.count = 0;
    live_.hasHead = false;
}

// Maps an age-ordered index onto the ring: with 4 slots and first = 3, point 2 sits in slot 5 % 4
// = 1. The ring must not be empty.
const TrailRenderer::Point& TrailRenderer::point(int i) const {
    size_t cap = live_.ring.size();
    return live_.ring[(static_cast<size_t>(live_.first) + static_cast<size_t>(i)) % cap];
}

void TrailRenderer::push(Vec2 p) {
    int cap = static_cast<int>(live_.ring.size());
    if (cap == 0) return;
    if (live_.count == cap) {  // full: the oldest point gives way
        live_.first = (live_.first + 1) % cap;
        --live_.count;
    }
    live_.ring[static_cast<size_t>((live_.first + live_.count) % cap)] = {p, live_.clock};
    ++live_.count;
}

void TrailRenderer::simulate(float dt) {
    if (dt < 0) return;
    live_.clock += dt;
    int cap = static_cast<int>(live_.ring.size());
    // Points are stored in the order they were born, so expiry can stop at the first one still
    // young enough.
    while (live_.count > 0 && live_.clock - point(0).born >= time) {
        live_.first = (live_.first + 1) % cap;
        --live_.count;
    }
    // With emitting off the object's own vertex disappears at once, while the recorded points go
    // on expiring above.
    live_.hasHead = emitting;
    if (!emitting) return;
    Vec2 p = gameObject().position().xy();
    live_.head = p;
    if (live_.count == 0 || Vec2::distance(point(live_.count - 1).position, p) >= minVertexDistance)
        push(p);
}

void TrailRenderer::appendQuads(std::vector<DrawQuad>& out, uint32_t& sequence) const {
    // Vertices: the recorded points, oldest first, then the object itself if it has moved on.
    int n = live_.count;
    bool head = live_.hasHead && n > 0 && point(n - 1).position != live_.head;
    int vertices = n + (head ? 1 : 0);
    // The test on time also protects the division in age below.
    if (vertices < 2 || time <= 0) return;
    auto vertex = [&](int i) { return i < n ? point(i).position : live_.head; };
    auto age = [&](int i) {
        float a = i < n ? static_cast<float>(live_.clock - point(i).born) : 0.0f;
        return clamp01(a / time);
    };
    // The side is perpendicular to the line between both neighbours, so two quads meeting at a
    // vertex share that edge without a gap. Coinciding neighbours give no direction, and the
    // previous side is reused.
    auto side = [&](int i, Vec2 fallback) {
        Vec2 t = (vertex(std::min(i + 1, vertices - 1)) - vertex(std::max(i - 1, 0))).normalized();
        return t == Vec2{} ? fallback : Vec2{-t.y, t.x};
    };

    DrawQuad q;
    setQuadUv(q, nullptr);
    q.sortKey = drawSortKey(sortingLayer, sortingOrder);
    Vec2 n0 = side(0, {0, 1});
    float a0 = age(0);
    for (int i = 0; i + 1 < vertices; ++i) {
        Vec2 n1 = side(i + 1, n0);
        float a1 = age(i + 1);
        // Age 0 at the object, 1 at the tail.
        float w0 = lerp(startWidth, endWidth, a0) * 0.5f;
        float w1 = lerp(startWidth, endWidth, a1) * 0.5f;
        Vec2 p0 = vertex(i), p1 = vertex(i + 1);
        q.pos[0] = p0 - n0 * w0;
        q.pos[1] = p1 - n1 * w1;
        q.pos[2] = p1 + n1 * w1;
        q.pos[3] = p0 + n0 * w0;
        q.color = lerp(startColor, endColor, (a0 + a1) * 0.5f);
        // Carried forward before the skip below, so the next segment starts from the right edge
        // even when this one is not drawn.
        n0 = n1;
        a0 = a1;
        if (q.color.a <= 0 || (w0 <= 0 && w1 <= 0)) continue;
        q.sequence = sequence++;
        out.push_back(q);
    }
}

// ---------------- ParticleSystems ----------------

ParticleSystems::ParticleSystems(Engine& engine) : engine_(&engine) {
    systems_.reserve(64);
    trails_.reserve(16);
}

ParticleSystems::~ParticleSystems() = default;

void ParticleSystems::refresh() {
    // Both lists hold raw pointers, so they are brought up to date before update touches them; the
    // first callback empties them for a full rebuild, the second files one component.
    scan_.update(
        engine_->scene(),
        [&] {
            systems_.clear();
            trails_.clear();
        },
        [&](Component* c) {
            if (auto* ps = dynamic_cast<ParticleSystem*>(c))
                systems_.push_back(ps);
            else if (auto* tr = dynamic_cast<TrailRenderer*>(c))
                trails_.push_back(tr);
        });
}

void ParticleSystems::update(float dt) {
    refresh();
    for (ParticleSystem* ps : systems_)
        if (isActive(*ps)) ps->simulate(dt);
    for (TrailRenderer* tr : trails_)
        if (isActive(*tr)) tr->simulate(dt);
}

}  // namespace platform
