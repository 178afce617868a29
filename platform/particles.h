#pragma once
// Particle emitters and trails, simulated on game time and drawn as quads.
//
// Each live particle and each trail segment is one quad. Emitters and trails keep fixed pools
// allocated when they wake, so steady play never allocates.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/draw.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Engine;
class Random;
struct Sprite;

// ---- gradients ----

// Blend interpolates between keys; Fixed steps: the value of the first key at or after t.
enum class GradientMode : uint8_t { Blend, Fixed };

struct GradientColorKey {
    Color color;  // its alpha is ignored; alpha comes from the alpha keys
    float time = 0;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};

class Gradient {
  public:
    static constexpr int kMaxKeys = 8;

    Gradient() = default;  // opaque white
    // Throws std::invalid_argument on more than kMaxKeys keys of a kind or a time that is not a
    // number; times are clamped to [0, 1] and the keys sorted by time.
    Gradient(std::initializer_list<GradientColorKey> colors,
             std::initializer_list<GradientAlphaKey> alphas,
             GradientMode mode = GradientMode::Blend);
    void setKeys(std::span<const GradientColorKey> colors,
                 std::span<const GradientAlphaKey> alphas);

    Color evaluate(float t) const;

    GradientMode mode = GradientMode::Blend;
    int colorKeyCount() const { return colorCount_; }
    int alphaKeyCount() const { return alphaCount_; }
    const GradientColorKey& colorKey(int i) const { return colors_[static_cast<size_t>(i)]; }
    const GradientAlphaKey& alphaKey(int i) const { return alphas_[static_cast<size_t>(i)]; }

  private:
    std::array<GradientColorKey, kMaxKeys> colors_{};
    std::array<GradientAlphaKey, kMaxKeys> alphas_{};
    int colorCount_ = 0;
    int alphaCount_ = 0;
};

// A value drawn uniformly from [min, max]; a single number means a constant.
struct FloatRange {
    float min = 0, max = 0;
    constexpr FloatRange() = default;
    constexpr FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant reads naturally
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
    float sample(Random& random) const;
};

// ---- particle systems ----

// World: particles stay where they were emitted when the emitter moves. Local: they move with it.
enum class SimulationSpace : uint8_t { Local, World };

// Circle: from a disc (or a ring, with radiusThickness < 1), outward. Cone: from a segment of
// width 2 * radius along local x, towards local +y, spreading by coneAngle at the edges.
enum class EmitterShape : uint8_t { Circle, Cone };

struct Burst {
    float time = 0;  // seconds into the cycle
    int count = 0;
};

class ParticleSystem : public Component {
  public:
    struct Particle {
        Vec2 position;  // in the simulation space
        Vec2 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 1;
        float rotation = 0;  // degrees
        Color color;         // start colour
    };

    ParticleSystem() = default;
    // Copies the settings; the copy starts with no particles and not playing.
    ParticleSystem(const ParticleSystem&) = default;

    // Main settings.
    float duration = 5;  // seconds of one emission cycle
    bool looping = true;
    bool playOnAwake = true;
    FloatRange startLifetime{5};
    FloatRange startSpeed{5};
    FloatRange startSize{1};
    FloatRange startRotation{0};  // degrees
    float gravityModifier = 0;    // times 9.81 units/s^2 downward
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;         // pool size, read when the system wakes and on its first frame
    const Sprite* sprite = nullptr;  // null: plain coloured squares
    int sortingLayer = 0;
    int sortingOrder = 0;
    // Under a UI canvas: drawn by the UI through appendQuads, positions in canvas units.
    bool inCanvas = false;

    // Start colour: a constant, or drawn per particle from a gradient at a uniform random time.
    void setStartColor(Color c);
    void setStartColorRandomFromGradient(const Gradient& g);
    bool startColorFromGradient() const { return startFromGradient_; }
    Color startColor() const { return startColor_; }
    const Gradient& startColorGradient() const { return startGradient_; }

    // Emission.
    float rateOverTime = 10;  // particles per second, continuous
    std::vector<Burst> bursts;

    // Shape.
    EmitterShape shape = EmitterShape::Circle;
    float radius = 1;
    float radiusThickness = 1;  // 1: the whole disc, 0: the rim only
    float arc = 360;            // degrees of the circle used, counter-clockwise from local +x
    float coneAngle = 25;       // degrees
    float shapeRotation = 0;    // degrees
    Vec3 shapeScale{1, 1, 1};   // scales the emission area

    // Over lifetime.
    Gradient colorOverLifetime;  // multiplied into the start colour
    float sizeOverLifetimeStart = 1;
    float sizeOverLifetimeEnd = 1;

    // Control.
    void play();   // restarts the cycle unless already emitting
    void stop();   // stops emitting; live particles finish their lives
    void clear();  // removes every live particle
    void emit(int count);
    // Playing from play() until stop(), or until a non-looping cycle ends and its particles die.
    bool isPlaying() const { return live_.playing; }
    bool isEmitting() const { return live_.emitting; }
    int particleCount() const { return live_.count; }
    int capacity() const { return static_cast<int>(live_.pool.size()); }
    double cycleTime() const { return live_.time; }

    const Particle& particle(int i) const { return live_.pool[static_cast<size_t>(i)]; }
    // Where a particle is drawn: world units (canvas units under a canvas).
    Vec2 particlePosition(int i) const;

    // Advances by dt seconds of game time. The engine calls it every frame for active systems.
    void simulate(float dt);

    // Appends one quad per visible particle (sizes ignore the object's scale). toTarget maps the
    // system's world frame into the list's frame (identity for the world list). Numbers quads from
    // `sequence` onward.
    void appendQuads(std::vector<DrawQuad>& out, uint32_t& sequence,
                     const Affine2& toTarget = Affine2{}) const;

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

  private:
    void ensurePool();
    void spawn(int count);
    void advanceEmission(float dt);

    Color startColor_ = Color::white();
    Gradient startGradient_;
    bool startFromGradient_ = false;

    // Live state: a copy starts fresh.
    struct Live {
        std::vector<Particle> pool;
        int count = 0;
        double time = 0;  // within the cycle
        float emitCarry = 0;
        bool playing = false;
        bool emitting = false;
        bool started = false;
        Live() = default;
        Live(const Live&) {}
        Live& operator=(const Live&) { return *this; }
    };
    Live live_;
};

// ---- trails ----

// A strip behind a moving object: a point every minVertexDistance, each living `time` seconds.
class TrailRenderer : public Component {
  public:
    struct Point {
        Vec2 position;  // world
        double born = 0;
    };

    TrailRenderer() = default;
    TrailRenderer(const TrailRenderer&) = default;  // settings only; the copy has no points

    float time = 1;  // seconds a point lives
    float startWidth = 0.1f;
    float endWidth = 0;
    Color startColor = Color::white();  // at the object
    Color endColor = Color::white();    // at the tail
    float minVertexDistance = 0.1f;
    bool emitting = true;
    int capacity = 256;  // points kept, read when the trail wakes and on its first frame
    int sortingLayer = 0;
    int sortingOrder = 0;

    void clear();
    int pointCount() const { return live_.count; }
    // Recorded points, oldest first.
    const Point& point(int i) const;

    void simulate(float dt);
    void appendQuads(std::vector<DrawQuad>& out, uint32_t& sequence) const;

    void awake() override;
    void start() override;
    void onEnable() override;

  private:
    void ensureRing();
    void push(Vec2 p);

    struct Live {
        std::vector<Point> ring;
        int first = 0;
        int count = 0;
        double clock = 0;
        Vec2 head;  // the object's position, drawn as the newest vertex while emitting
        bool hasHead = false;
        Live() = default;
        Live(const Live&) {}
        Live& operator=(const Live&) { return *this; }
    };
    Live live_;
};

// ---- the engine's bookkeeping ----

class ParticleSystems {
  public:
    explicit ParticleSystems(Engine& engine);
    ~ParticleSystems();
    ParticleSystems(const ParticleSystems&) = delete;
    ParticleSystems& operator=(const ParticleSystems&) = delete;

    // Simulates every active emitter and trail by dt seconds of game time. The list is kept so
    // a frame does not search the scene: new components are picked up as they appear, and the
    // whole list is rebuilt after objects are destroyed.
    void update(float dt);

  private:
    void refresh();

    Engine* engine_;
    std::vector<ParticleSystem*> systems_;
    std::vector<TrailRenderer*> trails_;
    ComponentScan scan_;
};

}  // namespace platform
