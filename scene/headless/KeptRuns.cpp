/*
 * Turns the end of a recorded game into replay text and stores it in the settings. The per-frame
 * call watches the loss menu and, on the frame it appears, has the run encoded, measured against
 * the size budget and written under the last-run key and, when it set a best, under the best-run
 * keys. The reading side decodes one such key again. The encoded text also stays in memory, even
 * when it is too long to store.
 */
#include "scene/headless/KeptRuns.h"

#include "game/daily/DailyRun.h"
#include "game/play/GameManeger.h"
#include "game/ui/UIManeger.h"
#include "platform/engine.h"

namespace ringshot {

void RunKeeper::afterFrame(const GameScene& scene, platform::Engine& engine,
                           const RunRecording& run) {
    const bool over = scene.ui && scene.ui->_isLossMenuShowed;
    // Only the change from hidden to shown counts, so a menu that stays up for 200 frames keeps
    // the run once. If it goes down and shows again, the run is encoded anew and replaces the last
    // one.
    if (over && !over_ && run.attached()) keep(scene, engine, run);
    over_ = over;
}

void RunKeeper::keep(const GameScene& scene, platform::Engine& engine, const RunRecording& run) {
    const GameManeger* gm = scene.gameManeger;
    if (!gm) return;
    platform::Log& log = engine.log();
    if (run.full()) {
        log.info("run not kept: it is longer than a replay holds");
        last_.clear();
        if (scene.daily) scene.daily->sharedRun.clear();
        return;
    }
    last_ = platform::encodeReplayText(run.finish(scene, engine));
    // A day's result shared from its loss menu links to the run itself.
    if (scene.daily) scene.daily->sharedRun = last_.size() <= kBudget ? last_ : std::string();
    if (last_.size() > kBudget) {
        log.info("run not kept: its replay is " + std::to_string(last_.size()) +
                 " bytes, over the " + std::to_string(kBudget) + " a kept run may take");
        return;
    }
    platform::SettingsStore& settings = engine.settings();
    settings.setString(LAST_RUN, last_);
    // Only the run that set the best: its score is the best's own value.
    if (gm->_isNewBestThisRun && gm->_score == gm->_bestScore && gm->_score > 0)
        settings.setString(GameManeger::BEST_RUN, last_);
    if (const DailyRun* d = scene.daily;
        d && d->active && d->recording && d->newBest && d->lastScore == d->best)
        settings.setString(DailyRun::BEST_RUN_KEY, last_);
    settings.save();
}

bool readKeptRun(platform::SettingsStore& settings, platform::Log& log, const char* key,
                 platform::Replay& out) {
    std::string text, why;
    // A missing key and an empty text are both the ordinary case of no run yet, so neither logs a
    // warning.
    if (!settings.getString(key, text) || text.empty()) return false;
    if (platform::decodeReplayText(text, out, why)) return true;
    log.warning("settings: \"" + std::string(key) + "\" is not a run (" + why + "); ignored");
    return false;
}

}  // namespace ringshot
