/*
 * Collects what a replay needs beyond the recorder's events: the start values, the settings, a
 * state hash at each new level and the result. After attaching, a per-frame call marks level
 * changes, and finishing assembles the whole replay. Finishing changes nothing here, so it can be
 * asked for in the middle of a run.
 */
#include "scene/headless/RunRecording.h"

#include <cstring>

#include "game/level/LevelDesigner.h"
#include "game/play/GameManeger.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/state_hash.h"

namespace ringshot {

// The hash of the data seeds the hash of the animations, so swapping the two gives another value.
uint64_t gameDataHash(const nlohmann::json& data, const nlohmann::json& animations) {
    return platform::fnv1a(animations.dump(), platform::fnv1a(data.dump()));
}

// The physics world bit for bit (every body's position, angle and velocities), with what the
// game keeps outside it: the clock, the generator, the score and the level.
uint64_t runStateHash(const GameScene& s, platform::Engine& engine) {
    platform::StateHash h;
    h.add(static_cast<uint64_t>(engine.time().frameCount()));
    uint64_t clock;
    const double time = engine.time().time();
    // The clock's bits are hashed, not a rounded value, so times that differ in the last bit give
    // different hashes.
    std::memcpy(&clock, &time, sizeof clock);
    h.add(clock);
    h.add(engine.random().fingerprint());
    if (const GameManeger* gm = s.gameManeger) {
        h.add(gm->_score);
        h.add(gm->_numberLevel);
        h.add(gm->_bestScore);
    }
    // Where the level stands, whether its objects have bodies or not.
    if (const LevelDesigner* ld = s.levelDesigner)
        for (const platform::GameObject* o : {ld->station, ld->target})
            if (o) {
                h.add(o->position().x);
                h.add(o->position().y);
            }
    engine.physics().hashState(h);
    return h.value();
}

// `settings` is kept as a pointer and read in finish, so it must outlive the recording.
void RunRecording::attach(platform::Engine& engine, platform::SimulatedAdNetwork* ads,
                          const platform::SettingsSnapshot* settings) {
    recorder_.attach(engine, ads);
    settings_ = settings;
    attached_ = true;
}

void RunRecording::noteLevel(const GameScene& scene, platform::Engine& engine) {
    // The scene must have its gameManeger here; afterFrame tests for it.
    const int level = scene.gameManeger->_numberLevel;
    if (level == level_) return;
    level_ = level;
    recorder_.levelStart(runStateHash(scene, engine));
}

platform::Replay RunRecording::finish(const GameScene& scene, platform::Engine& engine) const {
    platform::Replay r = recorder_.finish();
    r.dataHash = start_.dataHash;
    r.seed = start_.seed;
    r.dailyDay = start_.daily ? daily::dayNumber(*start_.daily) : -1;
    r.today = daily::dayNumber(start_.today);
    r.language = scene.language;
    // Negative values are raised to 0 before the cast, as -1 would otherwise become 4294967295.
    r.startScore = static_cast<uint32_t>(std::max(start_.startScore, 0));
    if (settings_) r.settings = settings_->values();
    if (const GameManeger* gm = scene.gameManeger) {
        r.score = static_cast<uint32_t>(std::max(gm->_score, 0));
        r.level = static_cast<uint32_t>(std::max(gm->_numberLevel, 0));
    }
    r.endHash = runStateHash(scene, engine);
    return r;
}

}  // namespace ringshot
