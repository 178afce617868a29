/*
 * Plays a replay back and reports its outcome as JSON, then compares two such outcomes. A watcher
 * hooked into the playback counts wall and barrier bounces from sound events, and glides and
 * barriers from the scene at each level change; taps and ad rewards are counted afterwards from
 * the replay's own events. The level numbers the watcher gathers are paired by index with the
 * level starts the playback records, so both have to notice a level in the same way.
 */
#include "scene/headless/ReplayCheck.h"

#include <cstdio>

#include "game/level/LevelDesigner.h"
#include "game/play/GameManeger.h"
#include "game/targets/Obstacle.h"
#include "game/targets/Target.h"
#include "platform/headless.h"
#include "scene/headless/HeadlessSession.h"
#include "scene/headless/ReplayCli.h"

namespace ringshot {

using nlohmann::json;

namespace {

// Always sixteen digits with leading zeros, so 255 becomes 00000000000000ff. As text the hash
// survives JSON readers that hold numbers as doubles and would round a 64-bit value.
std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// What the run went through, seen from the scene as it is played back.
class FeatureWatch final : public ReplayWatch {
  public:
    json features;
    std::vector<int> levelAt;  // the level number of each level start, in order

    void start(HeadlessSession& s) override {
        s.runtime().onEvent([this](const platform::TraceEvent& e) {
            // Bounces are counted by the sound that starts, so the names must match the event's to
            // the letter; a contact that starts no such sound adds nothing.
            if (e.kind != platform::TraceEvent::Kind::AudioStart) return;
            if (e.name == "Collosion with wall") ++walls_;
            for (const ObstacleKind* kind : obstacleKinds())
                if (e.name == kind->bounceSound) ++barrierHits_;
        });
    }
    void frame(HeadlessSession& s) override {
        const GameScene& scene = s.scene();
        if (!scene.gameManeger) return;
        const int level = scene.gameManeger->_numberLevel;
        // The same test as RunRecording::noteLevel, a level number that differs from the last one
        // seen, starting from -1. That keeps levelAt[i] in step with the recorded levels[i]. Past
        // this line the code runs once per level, so a target is counted once, as it stands at the
        // end of that frame.
        if (level == level_) return;
        level_ = level;
        levelAt.push_back(level);
        const LevelDesigner* ld = scene.levelDesigner;
        const Target* t = ld && ld->target ? ld->target->getComponent<Target>() : nullptr;
        if (t && t->_isMoveSeted) ++glides_;
        if (t && !t->_obstacles.empty()) ++barriers_;
    }
    void finish(const platform::Replay& r) {
        // The menus' taps and the network's outcomes are in the replay itself: a continue is a
        // reward after Continue; a pause, one left by Resume; a restart, one left by Restart.
        int continues = 0, pauses = 0, restarts = 0;
        // These flags pair events: Continue then Reward gives one continue, and a second Reward
        // without another tap gives none. Pause then Restart gives one restart, while Restart
        // without a Pause before it is not counted.
        bool asked = false, paused = false;
        for (const platform::ReplayEvent& e : r.events) {
            if (e.kind == platform::ReplayEvent::Kind::Tap && e.code < r.names.size()) {
                const std::string& name = r.names[e.code];
                if (name == "ContinueBtnClick") asked = true;
                if (name == "PauseBtnClick") paused = true;
                if (paused && name == "ResumeBtnClick") ++pauses, paused = false;
                if (paused && name == "RestartBtnClick") ++restarts, paused = false;
            } else if (e.kind == platform::ReplayEvent::Kind::Ad &&
                       e.code == static_cast<uint8_t>(platform::AdControl::Reward) && asked) {
                ++continues;
                asked = false;
            }
        }
        features = {{"glides", glides_},      {"barriers", barriers_},
                    {"wallBounces", walls_},  {"barrierBounces", barrierHits_},
                    {"continues", continues}, {"pauses", pauses},
                    {"restarts", restarts},   {"daily", r.dailyDay >= 0}};
    }

  private:
    int level_ = -1, glides_ = 0, barriers_ = 0, walls_ = 0, barrierHits_ = 0;
};

}  // namespace

json checkReplay(const platform::Replay& replay, const HeadlessOptions& base) {
    ReplayResult result;
    std::string why;
    FeatureWatch watch;
    if (!playReplay(replay, base, result, why, &watch)) return {{"error", why}};
    watch.finish(replay);
    const platform::Replay& a = result.replayed;
    json levels = json::array();
    // A start the watcher has no number for gets level -1 rather than an index past the end of
    // levelAt.
    for (size_t i = 0; i < a.levels.size(); ++i)
        levels.push_back({{"frame", a.levels[i].frame},
                          {"level", i < watch.levelAt.size() ? watch.levelAt[i] : -1},
                          {"hash", hex(a.levels[i].hash)}});
    return {{"score", a.score},
            {"level", a.level},
            {"endHash", hex(a.endHash)},
            {"frames", a.frameCount()},
            {"seconds", static_cast<double>(a.ticks()) / platform::kTicksPerSecond},
            {"asRecorded", result.asRecorded},
            {"levels", std::move(levels)},
            {"features", std::move(watch.features)}};
}

json checkReplayText(std::string_view text, const HeadlessOptions& base) {
    platform::Replay replay;
    std::string why;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (!platform::decodeReplayAny({bytes, text.size()}, replay, why)) return {{"error", why}};
    return checkReplay(replay, base);
}

// Looks for the earliest difference: first runs that could not be played, then the level starts in
// order, then the end. An error on either side is a difference, even when both sides give the same
// one; the side without an error reads "played here" or "played there".
std::string compareOutcomes(const json& here, const json& there) {
    if (here.contains("error") || there.contains("error"))
        return "not played: " + here.value("error", std::string("played here")) + " / " +
               there.value("error", std::string("played there"));
    const json& a = here.at("levels");
    const json& b = there.at("levels");
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return "level " + a[i].at("level").dump() + " (start " + std::to_string(i + 1) +
                   ", frame " + a[i].at("frame").dump() + "): hash " +
                   a[i].at("hash").get<std::string>() + " here, " +
                   b[i].at("hash").get<std::string>() + " there";
    // Reached only when all the starts both sides have are equal, so one run simply went on
    // further: 5 against 7 gives "5 level starts here, 7 there".
    if (a.size() != b.size())
        return std::to_string(a.size()) + " level starts here, " + std::to_string(b.size()) +
               " there";
    // The seconds, asRecorded and features entries are not compared, so outcomes that differ only
    // there count as agreeing.
    for (const char* key : {"score", "level", "frames", "endHash"})
        if (here.at(key) != there.at(key))
            return std::string("the end (after level ") +
                   (a.empty() ? std::string("-") : a.back().at("level").dump()) + "): " + key +
                   " " + here.at(key).dump() + " here, " + there.at(key).dump() + " there";
    return {};
}

}  // namespace ringshot
