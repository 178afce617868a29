#pragma once
// What the game asks of every kind of obstacle, whatever component it is made of: a record of
// plain functions that the kind's own file fills once, listed in obstacleKinds(). The ring keeps
// the level's obstacles (Target::_obstacles); the ball's contacts and drop height, the `state`
// output, the daily levels record and the bot go through the kinds, never through one by name.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/FieldTable.h"
#include "game/level/Step.h"
#include "platform/scene.h"

class Target;
namespace platform {
class Random;
class SpriteRenderer;
}  // namespace platform

// What a kind's setUp may use: the level's step and generator, and the playfield's measures.
struct ObstacleSetUp {
    Target& ring;
    platform::GameObject& station;
    const Step& step;
    platform::Random& random;
    const platform::Template* prototype;  // the kind's template given to the ring, if any
    // The height from the station's centre to the top of the view, less the ring's guards and
    // the station's half height (W.y + D - G.y - Hs/2).
    float freeHeight = 0;
};

// Where the ring came to stand, for the obstacles placed after it.
struct ObstaclePlacing {
    platform::Vec2 station;                 // the station's centre
    platform::Vec2 centre;                  // the ring's centre (a glide's: its middle)
    float stationHeight = 0;                // the station's drawn height
    platform::GameObject* glide = nullptr;  // the ring, when it glides
};

// An obstacle as it stands: centre, angle, and its size as drawn now and at its full size
// (while it grows in, shrinks away or pulses). A round one's width is its diameter.
struct ObstacleShape {
    platform::Vec2 centre;
    float angle = 0;  // degrees
    platform::Vec2 drawn, full;
};

// What the daily levels record keeps of one obstacle, fact by fact.
class ObstacleFacts {
  public:
    virtual void point(const char* key, platform::Vec2 value) = 0;
    virtual void number(const char* key, float value) = 0;
    virtual void flag(const char* key, bool value) = 0;

  protected:
    ~ObstacleFacts() = default;
};

// Where a kind reports what a step asks of it that cannot be played: an error (the game quits)
// or a warning, each with the step's key it is about ("barrierSizes[0]").
class StepFaults {
  public:
    virtual void error(const std::string& message, const std::string& key) = 0;
    virtual void warning(const std::string& message, const std::string& key) = 0;

  protected:
    ~StepFaults() = default;
};

// What scene building lends a kind to make its template from its designer section.
class ObstacleBuild {
  public:
    // The kind's section, an object expected; the kind reads it through its own table.
    virtual platform::DataNode section() = 0;
    virtual platform::Scene& scene() = 0;
    // A sprite by name; an unknown name is an error at `n`'s `key`.
    virtual platform::SpriteRenderer& addSprite(platform::GameObject& o,
                                                const platform::DataNode& n, std::string_view key,
                                                const std::string& name, platform::Color color,
                                                int order) = 0;

  protected:
    ~ObstacleBuild() = default;
};

// The kind's section read through its table.
template <class S, size_t N>
platform::DataNode readSection(ObstacleBuild& build, const Field<S> (&table)[N], S& values) {
    platform::DataNode n = build.section();
    platform::readFields(n, table, values);
    return n;
}

// A step key whose value lives in a kind's own step struct (Step::kindValues), as
// {"bumperSizes", kindStep<&BumperStep::sizes>, Range{0.5, 1}, kStepNumbers}: read with the
// entry's ranges and limits, as a member of Step would be.
template <auto M>
bool readKindStep(const platform::DataNode& n, const Field<Step>& f, Step& s) {
    using T = platform::OwnerOf<M>;
    const Field<T> own{f.key, M, f.range, f.limit};
    return platform::readField(n, own, s.kindValues<T>());
}
template <auto M>
constexpr Field<Step>::Reader kindStep = readKindStep<M>;

struct ObstacleKind {
    const char* name;     // "barrier": its flag on the ring in `state`, its key in the record
    const char* listKey;  // "barriers": the `state` list of those standing
    const char* tag;      // its objects' tag, which finds them and the ball's contacts match
    const char* section;  // its designer section, whose `bounciness` the bot reads
    // The contact rule: the ball bounces off it, plays this sound and counts the bounce (J).
    const char* bounceSound;
    bool round;  // a disc, else a box turned by its angle

    // Its section's keys, for the unknown-key checks and the docs' check; null: no section.
    std::vector<std::string_view> (*sectionKeys)();
    // Its template, made once from its section when the scene is built; null: none.
    platform::Template (*makeTemplate)(ObstacleBuild& build);
    // Its keys in a step, read after the guards' and before the glide's.
    std::span<const Field<Step>> stepFields;

    // The step validation of its step fields; `name` is the step's.
    void (*checkStep)(const Step& step, const std::string& name, StepFaults& out);
    // Draws this level's values from the step and makes one for the ring; null: none this level.
    // Runs when the ring is set up, before its glide and its placing.
    platform::GameObject* (*setUp)(const ObstacleSetUp& at);
    // The height it takes between the station and the ring; the ring's placing and glide
    // leave it free.
    float (*room)(const platform::GameObject& o);
    // Once the ring's centre is drawn: stand where it belongs and start growing in.
    void (*place)(platform::GameObject& o, const ObstaclePlacing& at);
    // The ball scored in the ring, or the run starts over: stop following and go away.
    void (*hide)(platform::GameObject& o);
    ObstacleShape (*shape)(const platform::GameObject& o);
    void (*record)(const platform::GameObject& o, ObstacleFacts& out);
};

// The kinds, in the order a level draws them (each kind's draws follow the last's).
std::span<const ObstacleKind* const> obstacleKinds();

// The kind whose tag the object has, if any.
const ObstacleKind* obstacleKindOf(const platform::GameObject& o);

// Every obstacle standing in the scene, the ones still shrinking away included, in scene order.
template <class F>
void forEachObstacle(platform::Scene& scene, F&& visit) {
    for (platform::GameObject* o : scene.roots()) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        if (const ObstacleKind* kind = obstacleKindOf(*o)) visit(*o, *kind);
    }
}

// Tests add a kind of their own for as long as they live; the shipped kinds stay first.
class ExtraObstacleKind {
  public:
    explicit ExtraObstacleKind(const ObstacleKind& kind);
    ~ExtraObstacleKind();
    ExtraObstacleKind(const ExtraObstacleKind&) = delete;
    ExtraObstacleKind& operator=(const ExtraObstacleKind&) = delete;
};
