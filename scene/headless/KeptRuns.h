#pragma once
// The runs a player can watch again, kept as replay text in the settings: the last run, the
// run that set the best score, and in a day's run the one that set the day's best. A run is
// kept when its loss menu shows. docs/replay.md has the keys and the size budget.

#include <cstddef>
#include <string>

#include "platform/settings.h"
#include "scene/GameScene.h"
#include "scene/headless/RunRecording.h"

namespace ringshot {

class RunKeeper {
  public:
    static constexpr const char* LAST_RUN = "Last run";
    // A kept run's text is at most this; a longer run is not kept (its score still is).
    static constexpr size_t kBudget = platform::SettingsValues::kMaxTextBytes;

    // After each frame of a recorded game (after RunRecording::afterFrame). A recording not
    // attached (a replay played back) keeps nothing.
    void afterFrame(const GameScene& scene, platform::Engine& engine, const RunRecording& run);
    // The text of the last run that ended, kept or not; empty before the first.
    const std::string& lastRun() const { return last_; }

  private:
    void keep(const GameScene& scene, platform::Engine& engine, const RunRecording& run);
    std::string last_;
    bool over_ = false;
};

// A kept run read back: false (with a warning) when the key holds text that is not a replay.
bool readKeptRun(platform::SettingsStore& settings, platform::Log& log, const char* key,
                 platform::Replay& out);

}  // namespace ringshot
