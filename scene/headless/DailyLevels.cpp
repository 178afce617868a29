/*
 * Plays the opening levels of a daily run in a headless scene and turns them into plain records
 * that can be stored and compared. dailyLevels builds the scene, steps the level designer from
 * ring to ring and has record copy each target ring by value. formatLevels and parseLevels are a
 * pair that must agree on the JSON keys, and compareLevels reports the first difference between
 * two lists. A new LevelRecord field therefore has to be added to record, formatLevels,
 * parseLevels and compareLevels together.
 */
#include "scene/headless/DailyLevels.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "game/daily/DailyRun.h"
#include "game/level/LevelDesigner.h"
#include "game/targets/Obstacle.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/headless.h"
#include "platform/sprite.h"
#include "scene/GameScene.h"

namespace ringshot {

using nlohmann::json;
using platform::Vec2;

namespace {

// Collects what a kind's record call reports into the map it was given. It holds only a reference,
// so the map must outlive it, and a key reported twice keeps the later value.
struct FactsOf final : ObstacleFacts {
    std::map<std::string, ObstacleFact>& out;
    explicit FactsOf(std::map<std::string, ObstacleFact>& o) : out(o) {}
    void point(const char* key, Vec2 v) override { out[key] = {ObstacleFact::Point, v, 0, false}; }
    void number(const char* key, float v) override {
        out[key] = {ObstacleFact::Number, {}, v, false};
    }
    void flag(const char* key, bool v) override { out[key] = {ObstacleFact::Flag, {}, 0, v}; }
};

// Reads the ring as it stands at the call, so the caller must have finished entering the level. A
// ring without a Target yields just its number and position, with the other fields at their
// defaults.
LevelRecord record(int32_t level, platform::GameObject& ring) {
    LevelRecord r;
    r.level = level;
    r.position = ring.position().xy();
    const Target* t = ring.getComponent<Target>();
    if (!t) return r;
    // With no active rotator the guard list stays empty, the selection -1 and the speed 0.
    if (platform::GameObject* rot = t->activeRotator) {
        const Rotator* rc = rot->getComponent<Rotator>();
        for (int i = 0; i < rot->childCount(); ++i) {
            platform::GameObject* g = rot->child(i);
            const auto* sr = g ? g->getComponent<platform::SpriteRenderer>() : nullptr;
            // A child without a sprite still gets an entry, with the default colour, so that an
            // index into guards stays the child's index and selected can refer to it.
            r.guards.push_back(sr ? sr->color : platform::Color{});
            if (rc && g == rc->selectedGuard) r.selected = i;
        }
        // A rotator that is not allowed to turn counts as speed 0, whatever speed it has stored.
        if (rc) r.speed = rc->can_Rotate ? rc->_rotateSpeed : 0;
    }
    for (const Target::LevelObstacle& ob : t->_obstacles) {
        // The lookup creates the kind's entry before any fact arrives, so even a kind that reports
        // nothing is recorded as present, which compareLevels tests for. Obstacles of one kind
        // share one map.
        FactsOf facts(r.obstacles[ob.kind->name]);
        ob.kind->record(*ob.object, facts);
    }
    if (t->_isMoveSeted) {
        r.glide = true;
        r.glideFrom = t->_firstPoint;
        r.glideTo = t->_scendPoint;
        r.glideTime = t->_smoothTimeForMove;
    }
    return r;
}

json pair(Vec2 v) { return json::array({v.x, v.y}); }
// Throws a json::exception when j is not an array or has fewer than two numbers; parseLevels
// relies on that to refuse the document.
Vec2 pairOf(const json& j) { return {j.at(0).get<float>(), j.at(1).get<float>()}; }

}  // namespace

// Builds a runtime and scene of its own for the call. A count of 0 gives an empty list without
// setting error, so an empty result alone does not prove a failure. The list is also shorter than
// count if the designer runs out of a target.
std::vector<LevelRecord> dailyLevels(daily::Date date, int count, std::string& error) {
    platform::HeadlessRuntime runtime{platform::HeadlessRuntime::Options{}};
    // The empty sink drops the engine's log lines; problems with the data are reported through
    // error instead.
    runtime.engine().log().setSink([](platform::LogLevel, std::string_view) {});
    nlohmann::json data, animations;
    platform::DataIssues issues;
    GameScene scene;
    if (loadGameData(defaultDataFiles(), data, animations, issues))
        scene = buildGameScene(runtime.engine(), data, animations, issues, {});
    if (!issues.ok() || !scene.daily || !scene.levelDesigner) {
        // The first issue becomes the message. The fixed text serves when no issue was recorded
        // but the daily run or the level designer is absent.
        error = issues.errors.empty() ? "the scene has no daily run" : issues.errors[0];
        return {};
    }
    // Must come before the first frame: the run begins in that frame and needs its date by then.
    scene.daily->fixedDate = date;
    runtime.frame();  // the creation steps; the daily run begins in its first-frame step
    LevelDesigner& ld = *scene.levelDesigner;
    std::vector<LevelRecord> out;
    // Level 0 is what the first frame has set up. No further frame runs between levels, so
    // whatever play would have changed by the next throw has to be set by hand before each step.
    for (int k = 0; k < count && ld.target; ++k) {
        if (k > 0) {
            // Both rings have grown by the time a throw lands (the next ring is placed above
            // the station's drawn height)...
            for (platform::GameObject* ring : {ld.station, ld.target})
                if (Target* t = ring ? ring->getComponent<Target>() : nullptr)
                    ring->setLocalScale(t->_localScale);
            // ...and the ball, scoring in the ring, ends its obstacles and glide.
            if (Target* t = ld.target->getComponent<Target>()) t->HideGuards();
            // Level 5 is entered with score 35 and level 10 with 70. The ring to record is read
            // from ld.target after this call, not kept from before it.
            ld.GoToNextLevel(kScorePerLevel * k);
        }
        out.push_back(record(k, *ld.target));
    }
    return out;
}

// Each obstacle kind becomes a key beside "level", "position" and the rest, so a kind must not
// take one of those names. Keys are written in sorted order, so equal records give equal text.
std::string formatLevels(const std::vector<LevelRecord>& levels) {
    json all = json::array();
    for (const LevelRecord& r : levels) {
        json guards = json::array();
        for (const platform::Color& c : r.guards) guards.push_back({c.r, c.g, c.b, c.a});
        json j = {{"level", r.level},
                  {"position", pair(r.position)},
                  {"guards", guards},
                  {"selected", r.selected},
                  {"speed", r.speed}};
        for (const auto& [kind, facts] : r.obstacles) {
            json o = json::object();
            // The JSON value carries the fact's type: a point (1.5, 2) is written as an array, a
            // number as a number and a flag as true or false. parseLevels has nothing else to tell
            // them apart by.
            for (const auto& [key, f] : facts)
                o[key] = f.type == ObstacleFact::Point    ? pair(f.point)
                         : f.type == ObstacleFact::Number ? json(f.number)
                                                          : json(f.flag);
            j[kind] = std::move(o);
        }
        if (r.glide)
            j["glide"] = {
                {"from", pair(r.glideFrom)}, {"to", pair(r.glideTo)}, {"time", r.glideTime}};
        all.push_back(std::move(j));
    }
    return all.dump(1) + "\n";
}

// On failure out keeps the levels read before the bad one, so callers must look at the result
// before using it.
bool parseLevels(const std::string& text, std::vector<LevelRecord>& out, std::string& error) {
    out.clear();
    try {
        for (const json& j : json::parse(text)) {
            LevelRecord r;
            r.level = j.at("level").get<int32_t>();
            r.position = pairOf(j.at("position"));
            for (const json& c : j.at("guards"))
                r.guards.push_back({c.at(0).get<float>(), c.at(1).get<float>(),
                                    c.at(2).get<float>(), c.at(3).get<float>()});
            r.selected = j.at("selected").get<int32_t>();
            r.speed = j.at("speed").get<float>();
            for (const ObstacleKind* kind : obstacleKinds()) {
                // The test has to precede the lookup below, because operator[] on a const json
                // needs the key to exist. Skipping an absent kind leaves it without an entry,
                // which is how a record says the level has none.
                if (!j.contains(kind->name)) continue;
                std::map<std::string, ObstacleFact>& facts = r.obstacles[kind->name];
                for (const auto& [key, v] : j[kind->name].items()) {
                    // Anything that is neither an array nor a boolean is read as a number; a
                    // string or null there throws and refuses the document.
                    if (v.is_array())
                        facts[key] = {ObstacleFact::Point, pairOf(v), 0, false};
                    else if (v.is_boolean())
                        facts[key] = {ObstacleFact::Flag, {}, 0, v.get<bool>()};
                    else
                        facts[key] = {ObstacleFact::Number, {}, v.get<float>(), false};
                }
            }
            if (j.contains("glide")) {
                const json& g = j["glide"];
                r.glide = true;
                r.glideFrom = pairOf(g.at("from"));
                r.glideTo = pairOf(g.at("to"));
                r.glideTime = g.at("time").get<float>();
            }
            out.push_back(std::move(r));
        }
    } catch (const json::exception& e) {
        // Syntax errors, missing keys and values of the wrong type all end here.
        error = e.what();
        return false;
    }
    return true;
}

// Messages give the value from a first, then the one from b. The sizes are compared first because
// the loop indexes b by the positions of a.
std::string compareLevels(const std::vector<LevelRecord>& a, const std::vector<LevelRecord>& b,
                          float tolerance) {
    if (a.size() != b.size())
        return std::to_string(a.size()) + " levels against " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const LevelRecord &x = a[i], &y = b[i];
        const std::string at = "level " + std::to_string(x.level) + ": ";
        auto near = [&](Vec2 p, Vec2 q) {
            // Each axis is tested alone and the limit itself passes: with 0.0001, x of 2 and
            // 2.00005 are near, 2 and 2.0002 are not. A NaN coordinate is near nothing, so it
            // shows up as a difference.
            return std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance;
        };
        auto shown = [](Vec2 p) {
            return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        };
        if (x.level != y.level) return at + "numbered " + std::to_string(y.level) + " in the other";
        if (!near(x.position, y.position))
            return at + "the ring at " + shown(x.position) + " against " + shown(y.position);
        if (x.guards.size() != y.guards.size())
            return at + std::to_string(x.guards.size()) + " guards against " +
                   std::to_string(y.guards.size());
        for (size_t g = 0; g < x.guards.size(); ++g)
            if (!(x.guards[g] == y.guards[g]))
                return at + "guard " + std::to_string(g) + "'s colour";
        if (x.selected != y.selected) return at + "another open guard";
        // The test is exact but the message has six decimals, so two speeds may be reported as
        // different and still print alike.
        if (x.speed != y.speed)
            return at + "speed " + std::to_string(x.speed) + " against " + std::to_string(y.speed);
        auto same = [&](const std::map<std::string, ObstacleFact>& p,
                        const std::map<std::string, ObstacleFact>& q) {
            // Equal sizes, together with each key of p being found in q, mean both hold the same
            // keys, so q needs no loop of its own.
            if (p.size() != q.size()) return false;
            for (const auto& [key, f] : p) {
                auto g = q.find(key);
                if (g == q.end() || g->second.type != f.type) return false;
                // The whole conditional is true when the facts differ; the types are already known
                // to be equal, so f.type picks the member for both.
                if (f.type == ObstacleFact::Point    ? !near(f.point, g->second.point)
                    : f.type == ObstacleFact::Number ? f.number != g->second.number
                                                     : f.flag != g->second.flag)
                    return false;
            }
            return true;
        };
        for (const ObstacleKind* kind : obstacleKinds()) {
            auto p = x.obstacles.find(kind->name), q = y.obstacles.find(kind->name);
            const bool inX = p != x.obstacles.end(), inY = q != y.obstacles.end();
            // Presence is settled before the facts are compared, because same is handed what both
            // iterators point to.
            if (inX != inY) return at + "a " + kind->name + " in one only";
            if (inX && !same(p->second, q->second)) return at + "another " + kind->name;
        }
        if (x.glide != y.glide) return at + "a glide in one only";
        // Both sides agree on glide by now, so testing x alone is enough.
        if (x.glide && (!near(x.glideFrom, y.glideFrom) || !near(x.glideTo, y.glideTo) ||
                        x.glideTime != y.glideTime))
            return at + "another glide";
    }
    return {};
}

}  // namespace ringshot
