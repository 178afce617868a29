#include "scene/headless/RunRecording.h"

#include <cstring>

#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/GameManeger.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace ringshot {

uint64_t gameDataHash(const nlohmann::json& data, const nlohmann::json& animations) {
    return platform::fnv1a(animations.dump(), platform::fnv1a(data.dump()));
}

namespace {
struct Hasher {
    uint64_t h = platform::kFnvOffset;
    template <typename T>
    void add(T v) {
        char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        h = platform::fnv1a(std::string_view(bytes, sizeof v), h);
    }
    void add(platform::Vec3 v) {
        add(v.x);
        add(v.y);
    }
};
}  // namespace

uint64_t runStateHash(const GameScene& s, platform::Engine& engine) {
    Hasher h;
    h.add(engine.time().frameCount());
    h.add(engine.time().time());
    h.add(engine.random().fingerprint());
    if (const GameManeger* gm = s.gameManeger) {
        h.add(gm->_score);
        h.add(gm->_numberLevel);
        h.add(gm->_bestScore);
    }
    if (const Ball* b = s.ball) {
        h.add(b->gameObject().position());
        if (b->_rb) {
            h.add(b->_rb->velocity().x);
            h.add(b->_rb->velocity().y);
        }
    }
    if (const LevelDesigner* ld = s.levelDesigner) {
        if (ld->station) h.add(ld->station->position());
        if (ld->target) h.add(ld->target->position());
    }
    return h.h;
}

void RunRecording::attach(platform::Engine& engine, platform::SimulatedAdNetwork* ads,
                          const platform::SettingsSnapshot* settings) {
    recorder_.attach(engine, ads);
    settings_ = settings;
    attached_ = true;
}

void RunRecording::noteLevel(const GameScene& scene, platform::Engine& engine) {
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
