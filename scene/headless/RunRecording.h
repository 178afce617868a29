#pragma once
// A game's run kept as a replay (platform/replay.h) as it is played: the recorder on the
// engine's seam, the values the scene read at its start, a state hash at each level's start
// and the run's end. docs/replay.md.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "game/daily/DailyDate.h"
#include "platform/replay.h"
#include "scene/GameScene.h"

namespace ringshot {

// A stable hash of the merged designer data and animations as the scene loads them: FNV-1a
// over nlohmann's dump() of each, the data first.
uint64_t gameDataHash(const nlohmann::json& data, const nlohmann::json& animations);

// The state a replay's checks compare, bit for bit: the physics world, where the level stands,
// the score, the clock and the random generator.
uint64_t runStateHash(const GameScene& scene, platform::Engine& engine);

// What the scene read once at its start.
struct RunStart {
    uint64_t dataHash = 0;
    uint64_t seed = 0;
    std::optional<daily::Date> daily;
    daily::Date today;
    int startScore = 0;
};

class RunRecording {
  public:
    void attach(platform::Engine& engine, platform::SimulatedAdNetwork* ads,
                const platform::SettingsSnapshot* settings);
    // Stops recording; a run detached is not kept either (RunKeeper): what a playback does.
    void detach() {
        recorder_.detach();
        attached_ = false;
    }
    void setStart(const RunStart& start) { start_ = start; }
    bool attached() const { return attached_; }
    bool full() const { return recorder_.full(); }
    platform::ReplayRecorder& recorder() { return recorder_; }
    // After each frame: marks a level's start.
    void afterFrame(const GameScene& scene, platform::Engine& engine) {
        if (attached_ && scene.gameManeger) noteLevel(scene, engine);
    }
    // The run so far with its header and its result as it stands now.
    platform::Replay finish(const GameScene& scene, platform::Engine& engine) const;

  private:
    void noteLevel(const GameScene& scene, platform::Engine& engine);
    platform::ReplayRecorder recorder_;
    const platform::SettingsSnapshot* settings_ = nullptr;
    RunStart start_;
    bool attached_ = false;
    int level_ = -1;
};

}  // namespace ringshot
