/*
 * Plays recorded games back through the headless game and works out each throw's outcome from what
 * can be observed. RecordedPlayer loads the game data once; play reads a replay, runs it with a
 * ThrowWatch attached and fills one RecordedRun. The watch opens a flight at the throw's sound,
 * adds to it frame by frame, and settles it once the level, score, menu or ball shows the end.
 * After playback, finish must be called to close the totals. A run that cannot be played or does
 * not match its file carries the reason in rejected.
 */
#include "workbench/ReportRuns.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/GameManeger.h"
#include "game/targets/Obstacle.h"
#include "game/ui/UIManeger.h"
#include "platform/headless.h"
#include "platform/physics.h"
#include "scene/GameScene.h"
#include "scene/headless/HeadlessSession.h"
#include "scene/headless/ReplayCli.h"
#include "workbench/Sight.h"

namespace ringshot::bot {

using nlohmann::json;

json RecordedRun::toJson() const {
    json j = run.toJson();
    j["file"] = file;
    if (!rejected.empty()) j["rejected"] = rejected;
    // fromJson reads these six values back by position, so their order and number must stay the
    // same in both.
    json points = json::array();
    for (const ThrowPoint& p : throws)
        points.push_back({p.step, p.x, p.y, p.pullX, p.pullY, p.scored});
    j["points"] = std::move(points);
    return j;
}

RecordedRun RecordedRun::fromJson(const json& j) {
    RecordedRun r;
    r.run = RunRecord::fromJson(j);
    r.file = j.value("file", "");
    r.rejected = j.value("rejected", "");
    if (const auto it = j.find("points"); it != j.end() && it->is_array())
        for (const json& p : *it) {
            // An entry of another shape is passed over, but six values of the wrong type make get
            // throw.
            if (!p.is_array() || p.size() != 6) continue;
            r.throws.push_back({p[0].get<std::string>(), p[1].get<double>(), p[2].get<double>(),
                                p[3].get<double>(), p[4].get<double>(), p[5].get<bool>()});
        }
    return r;
}

std::vector<std::string> recordedFiles(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty list, not an exception.
    // The names are sorted because directory order is unspecified.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Watches a replay as it plays: each throw from the finger's release to where it ends, told
// as the bot tells its own.
class ThrowWatch final : public ReplayWatch {
  public:
    ThrowWatch(const Rules& rules, RecordedRun& out) : rules_(rules), out_(out) {}

    void start(HeadlessSession& s) override {
        session_ = &s;
        // The callback holds this, so the watch must live as long as the session can send events.
        // The sound names must match the game's exactly, odd spelling included.
        s.runtime().onEvent([this](const platform::TraceEvent& e) {
            if (e.kind != platform::TraceEvent::Kind::AudioStart) return;
            if (e.name == "Throwing")
                launch();
            else if (e.name == "Collosion with wall")
                ++flight_.seen.wall;
            else if (e.name == "Collosion with fail guard")
                ++flight_.seen.guard;
            else
                for (const ObstacleKind* kind : obstacleKinds())
                    if (e.name == kind->bounceSound) ++flight_.seen.barrier;
        });
    }

    void frame(HeadlessSession& s) override {
        const GameScene& scene = s.scene();
        const GameManeger* gm = scene.gameManeger;
        if (!gm) return;
        const int level = gm->_numberLevel, score = gm->_score;
        RunRecord& r = out_.run;
        r.score = std::max(r.score, score);
        r.levels = std::max(r.levels, level);
        const UIManeger* ui = scene.ui;
        const bool lossMenu = ui && ui->_isLossMenuShowed;
        const bool menuUp = ui && (lossMenu || ui->_isPauseMenuShowed || ui->_isExitDialogShowed ||
                                   ui->_isSettingMenuShowed);
        // scored_ is copied at the first loss menu only; throws scored later, after a continue,
        // leave the figure alone.
        if (lossMenu && !lost_) {
            lost_ = true;
            r.scoresBeforeFirstLoss = scored_;
        }
        lossMenu_ = lossMenu;
        if (flight_.on) {
            if (scene.ball) {
                const double y = scene.ball->gameObject().position().y;
                flight_.seen.apex = std::max(flight_.seen.apex, y);
                if (y < flight_.lossY) flight_.seen.below = true;
            }
            // The order of these tests matters. A higher level alone means the throw scored; a
            // lower level or score means a restart, which must not count as a miss; only then do
            // the loss menu, a changed score or a ball ready again make it a miss.
            if (level > flight_.level) {
                settle(true);
            } else if (level < flight_.level || score < flight_.score) {
                drop();  // the run began again under it
            } else if (lossMenu || score != flight_.score || readyAgain(scene)) {
                flight_.seen.lossMenu = lossMenu;
                settle(false);
            }
        } else if (wasDragging_ && !gm->isDraging && !menuUp && gm->_distance > 0 &&
                   !launchedNow_) {
            // A pull too short to throw: the ball never left the hand.
            begin(scene);
            flight_.seen.launched = false;
            settle(false);
        }
        launchedNow_ = false;
        wasDragging_ = gm->isDraging;
    }

    void finish(const platform::Replay& replay, long frames) {
        drop();  // a flight the replay ends in has no outcome
        RunRecord& r = out_.run;
        if (!lost_) r.scoresBeforeFirstLoss = scored_;
        // Goes by the last frame seen: a run that lost, continued and then stopped is "left", not
        // "lost".
        r.end = lossMenu_ ? "lost" : "left";
        r.frames = frames;
        // A continue is a reward after the loss menu's Continue: the replay holds both taps.
        bool asked = false;
        for (const platform::ReplayEvent& e : replay.events) {
            if (e.kind == platform::ReplayEvent::Kind::Tap && e.code < replay.names.size()) {
                // The tap stays noted through other taps until a reward uses it up, so Continue,
                // Reward, Reward counts one continue.
                asked |= replay.names[e.code] == "ContinueBtnClick";
            } else if (e.kind == platform::ReplayEvent::Kind::Ad &&
                       e.code == static_cast<uint8_t>(platform::AdControl::Reward) && asked) {
                ++r.continues;
                asked = false;
            }
        }
    }

  private:
    struct Flight {
        bool on = false;
        int level = 0, score = 0;
        std::string step;
        double lossY = 0;
        MissSeen seen;
        ThrowPoint point;
    };

    // Ready means the ball is kinematic at the station, to within 0.001 in x and y, with the drag
    // button active and no drag going on. A missing object means not ready.
    static bool readyAgain(const GameScene& scene) {
        const GameManeger* gm = scene.gameManeger;
        const Ball* ball = scene.ball;
        const LevelDesigner* ld = scene.levelDesigner;
        if (!gm || !ball || !ld || !ld->station || gm->isDraging) return false;
        if (!gm->_dragBtn || !gm->_dragBtn->activeSelf()) return false;
        if (!ball->_rb || !ball->_rb->isKinematic() || ball->canMoveToTarget) return false;
        const platform::Vec3 b = ball->gameObject().position(), st = ld->station->position();
        return std::hypot(b.x - st.x, b.y - st.y) < 1e-3;
    }

    void begin(const GameScene& scene) {
        const GameManeger* gm = scene.gameManeger;
        const LevelDesigner* ld = scene.levelDesigner;
        // A fresh Flight clears what was left from before, such as bounces heard between flights.
        // Level and score are then taken at the throw's start, for frame to compare against.
        flight_ = Flight{};
        flight_.on = true;
        flight_.level = gm ? gm->_numberLevel : 0;
        flight_.score = gm ? gm->_score : 0;
        flight_.step = ld && ld->_stepOfPattern ? ld->_stepOfPattern->name : "";
        const platform::Vec3 st = ld && ld->station ? ld->station->position() : platform::Vec3{};
        // The ball counts as below once it is a trigger radius and a whole ball's width under the
        // station: with radii 0.5 and 0.2 and the station at 0, under -0.9.
        flight_.lossY = st.y - rules_.triggerRadius - 2 * rules_.ballRadius;
        flight_.seen.targetY = ld && ld->target ? ld->target->position().y : 0;
        flight_.seen.guardRadius = rules_.guardRadius;
        if (gm) {
            flight_.point.x = gm->_endPoint.x - st.x;
            flight_.point.y = gm->_endPoint.y - st.y;
            flight_.point.pullX = gm->_startPoint.x - gm->_endPoint.x;
            flight_.point.pullY = gm->_startPoint.y - gm->_endPoint.y;
        }
        // Only the point gets this name; flight_.step stays empty for LevelTries, and stepOf names
        // it later.
        flight_.point.step = flight_.step.empty() ? "First level" : flight_.step;
    }

    // Called as the game plays the throw's sound, inside its release.
    void launch() {
        if (!session_) return;
        // begin replaces the whole flight, so launched can only be set after it.
        begin(session_->scene());
        flight_.seen.launched = true;
        launchedNow_ = true;
    }

    void settle(bool scored) {
        RunRecord& r = out_.run;
        // Throws in a row from the same level and score share one entry: two misses and then a
        // score at level 4 make one with 3 tries and 2 misses. The flight's own values are used,
        // because the level has already risen when a throw scores.
        if (r.levelList.empty() || r.levelList.back().level != flight_.level ||
            r.levelList.back().score != flight_.score) {
            LevelTries l;
            l.level = flight_.level;
            l.score = flight_.score;
            l.step = flight_.step;
            r.levelList.push_back(l);
        }
        LevelTries& l = r.levelList.back();
        ++l.tries;
        ++r.throws;
        if (scored) {
            l.scored = true;
            ++scored_;
        } else {
            ++l.misses[missCause(flight_.seen)];
        }
        flight_.point.scored = scored;
        out_.throws.push_back(flight_.point);
        flight_.on = false;
    }

    void drop() { flight_.on = false; }

    // Both belong to the caller and must outlive the watch; results are written straight into
    // out_.
    const Rules& rules_;
    RecordedRun& out_;
    HeadlessSession* session_ = nullptr;
    Flight flight_;
    bool wasDragging_ = false, launchedNow_ = false, lost_ = false, lossMenu_ = false;
    int scored_ = 0;
};

}  // namespace

// A load that returns false does not throw here: the first error is kept, and each play then
// returns it as rejected.
RecordedPlayer::RecordedPlayer(const std::string& dataFile) : dataFile_(dataFile) {
    GameDataFiles files = defaultDataFiles();
    files.overrides = dataFile;
    platform::DataIssues issues;
    loaded_ = loadGameData(files, data_, animations_, issues);
    if (!loaded_)
        loadError_ = issues.errors.empty() ? "the data cannot be loaded" : issues.errors.front();
}

RecordedRun RecordedPlayer::play(const std::string& dir, const std::string& file) const {
    RecordedRun out;
    out.file = file;
    out.run.skill = kPlayers;
    out.run.skillLevel = kPlayersLevel;
    if (!loaded_) {
        out.rejected = loadError_;
        return out;
    }
    platform::Replay replay;
    std::string why;
    if (!readReplayFile(dir + "/" + file, replay, why)) {
        // The reader names the path; the report names the file already.
        const std::string prefix = dir + "/" + file + ": ";
        // rfind from position 0 can match only at the start, so a message without the path stays
        // whole.
        out.rejected = why.rfind(prefix, 0) == 0 ? why.substr(prefix.size()) : why;
        return out;
    }
    out.run.seed = replay.seed;
    out.run.startScore = static_cast<int>(replay.startScore);
    const Rules rules = readRules(data_);
    ThrowWatch watch(rules, out);
    HeadlessOptions base;
    base.dataFile = dataFile_;
    ReplayResult result;
    // The watch writes into out while the replay runs, so a failure here keeps the throws seen so
    // far but has none of finish's totals.
    if (!playReplay(replay, base, result, why, &watch, &data_, &animations_)) {
        out.rejected = why;
        return out;
    }
    // finish comes before the check, so a run that does not verify still has its closing figures
    // beside the reason.
    watch.finish(replay, static_cast<long>(result.replayed.frameCount()));
    if (!result.asRecorded) {
        const platform::Replay& a = result.replayed;
        out.rejected = "does not verify: it plays to score " + std::to_string(a.score) +
                       ", level " + std::to_string(a.level) + " in " +
                       std::to_string(a.frameCount()) + " frames; the file says score " +
                       std::to_string(replay.score) + ", level " + std::to_string(replay.level) +
                       " in " + std::to_string(replay.frameCount());
    }
    return out;
}

}  // namespace ringshot::bot
