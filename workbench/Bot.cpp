/*
 * Plays whole runs of the game through a Seat and records how each one went. playRun builds a
 * Player, whose loop waits for a turn, then answers a loss menu, makes a detour or throws, until a
 * limit, an ending or a fault stops it. A throw watches the scene, takes its pull from the dots or
 * the planner, drags, and follows the ball until it scores, misses or the run is lost. What the
 * Player learns about a level lasts across throws, and level() clears it when the level or score
 * changes, so that must run before a throw uses it. The finished RunRecord converts to JSON and
 * back.
 */
#include "workbench/Bot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>

#include "scene/headless/CliNumbers.h"
#include "scene/headless/ReplayCli.h"
#include "workbench/Novice.h"
#include "workbench/Planner.h"

namespace ringshot::bot {

using nlohmann::json;

// The same strings that missCause returns; a cause added there belongs here too.
const char* const kCauses[6] = {"guard", "wall", "barrier", "short", "returned", "fallen"};

// The first test that holds names the miss, so their order is the rule: a ball that touched both a
// guard and a wall counts as "guard".
const char* missCause(const MissSeen& m) {
    // A guard or the barrier stopped it, it never rose to the ring, it fell back into its own
    // ring, it went off a wall, or it flew past.
    if (m.guard > 0) return "guard";
    if (m.barrier > 0) return "barrier";
    if (!m.launched) return "short";
    if (!m.below && !m.lossMenu) return "returned";
    // With the target at 5 and a guard radius of 0.3 the limit is 4.7: an apex of 4.6 is "short",
    // one of 4.8 is not. This comes before the wall test, so a low ball that touched a wall is
    // still "short".
    if (m.apex < m.targetY - m.guardRadius) return "short";
    if (m.wall > 0) return "wall";
    return "fallen";
}

// Takes one of three words or a decimal from 0 to 1. On failure it returns false and leaves out
// untouched.
bool parseSkill(const std::string& text, Skill& out) {
    if (text == "strong") {
        out = {1, "strong"};
        return true;
    }
    if (text == "novice") {
        out = {0, "novice"};
        return true;
    }
    if (text == "beginner") {
        // Only the word sets the third field; typing the same level as a number gives a skill
        // without it.
        out = {kBeginner, "beginner", true};
        return true;
    }
    auto level = parseDecimal(text, 0, 1);
    if (!level) return false;
    const double v = *level;
    // A number keeps its own text as the name, except at the two ends: "1" and "1.0" are both
    // recorded as "strong", so their runs share one name.
    out = {v, text};
    if (v == 1) out.name = "strong";
    if (v == 0) out.name = "novice";
    return true;
}

json RunRecord::toJson() const {
    json levelsJson = json::array();
    for (const LevelTries& l : levelList)
        levelsJson.push_back({{"level", l.level},
                              {"score", l.score},
                              {"step", l.step},
                              {"tries", l.tries},
                              {"scored", l.scored},
                              {"impossible", l.impossible},
                              {"misses", l.misses},
                              {"at", l.at}});
    json j = {{"skill", skill},
              {"skillLevel", skillLevel},
              {"seed", seed},
              {"startScore", startScore},
              {"score", score},
              {"levels", levels},
              {"throws", throws},
              {"scoresBeforeFirstLoss", scoresBeforeFirstLoss},
              {"continues", continues},
              {"pauses", pauses},
              {"restarts", restarts},
              {"end", end},
              {"problem", problem},
              {"frames", frames},
              {"levelList", std::move(levelsJson)}};
    // The key is left out when no script was kept; fromJson then reads it back as an empty string.
    if (!script.empty()) j["script"] = script;
    return j;
}

// A missing key takes the default given here, so records with fewer fields still load. A key
// holding the wrong type makes the JSON library throw.
RunRecord RunRecord::fromJson(const json& j) {
    RunRecord r;
    r.skill = j.value("skill", "");
    r.skillLevel = j.value("skillLevel", 1.0);
    r.seed = j.value("seed", uint64_t{0});
    r.startScore = j.value("startScore", 0);
    r.score = j.value("score", 0);
    r.levels = j.value("levels", 0);
    r.throws = j.value("throws", 0);
    r.scoresBeforeFirstLoss = j.value("scoresBeforeFirstLoss", 0);
    r.continues = j.value("continues", 0);
    r.pauses = j.value("pauses", 0);
    r.restarts = j.value("restarts", 0);
    r.end = j.value("end", "");
    r.problem = j.value("problem", "");
    r.frames = j.value("frames", 0L);
    r.script = j.value("script", "");
    if (j.contains("levelList"))
        for (const json& l : j["levelList"]) {
            LevelTries lr;
            lr.level = l.value("level", 0);
            lr.score = l.value("score", 0);
            lr.step = l.value("step", "");
            lr.tries = l.value("tries", 0);
            lr.scored = l.value("scored", false);
            lr.impossible = l.value("impossible", false);
            lr.at = l.value("at", 0);
            if (l.contains("misses"))
                for (auto it = l["misses"].begin(); it != l["misses"].end(); ++it)
                    lr.misses[it.key()] = it.value().get<int>();
            r.levelList.push_back(std::move(lr));
        }
    return r;
}

namespace {

constexpr int kDragFrames = 6;       // a tenth of a second from press to full pull
// Anything that comes and goes between two looks is not seen, so a smaller value watches more
// closely at the cost of more looks.
constexpr int kPoll = 10;            // frames between looks while waiting or watching
constexpr int kStrandFrames = 1800;  // 30 s with nothing to do: the player is stranded
constexpr int kSearchFrames = 600;   // 10 s of looking for a throw that scores
constexpr int kStrongWindow = 180;   // the strong bot lets go within 3 s

// One run from start to end. It owns its seat but only refers to the options and the record, so
// both must outlive it.
class Player {
  public:
    // The generator is seeded from the run's seed alone, so the same options repeat the same
    // choices and errors.
    Player(const RunOptions& o, RunRecord& r)
        : o_(o), r_(r), seat_(o.seat), rng_(o.seat.seed * 0x9E3779B97F4A7C15ull + 0x51ED) {}

    void play();
    bool writeReplay(const std::string& path, std::string& error) {
        return writeReplayFile(path, seat_.replay(), error);
    }

  private:
    enum class Turn { Throw, Loss, Ended, Stranded };
    Turn waitForTurn(Sight& s);
    bool handleLoss();  // false: the run is over
    bool detour();      // true: a pause menu came and went (or restarted the run)
    void throwOnce(const Sight& ready);
    LevelTries& level(const Sight& s);
    // Setting the problem text is also the stop signal: play() leaves its loop when it finds one
    // after a detour or a throw.
    void strand(const std::string& what) {
        r_.problem = what;
        r_.end = "stranded";
    }

    const RunOptions& o_;
    RunRecord& r_;
    Seat seat_;
    std::mt19937_64 rng_;  // the bot's own hand and patience; never the game's generator
    Rules rules_;
    // Both aiming helpers need the rules, so they stay null until play() has read them.
    std::unique_ptr<Planner> planner_;
    std::unique_ptr<DotsAim> dots_;
    int searched_ = 0;  // frames spent looking for a throw on this level
    // The level's barrier: the largest it was seen, and whether it has done growing.
    double barrierW_ = 0, barrierH_ = 0;
    bool barrierGrown_ = false;
    int scored_ = 0;
    bool lost_ = false;
};

// Finds the entry for the level in sight, or starts one. Only the last entry is compared, so
// coming back to an earlier level after a restart starts a new one, while a continue at the same
// level and score goes on counting in the old one. The reference points into the vector and holds
// only until the next entry is added.
LevelTries& Player::level(const Sight& s) {
    if (r_.levelList.empty() || r_.levelList.back().level != s.numberLevel ||
        r_.levelList.back().score != s.score) {
        LevelTries l;
        l.level = s.numberLevel;
        l.score = s.score;
        l.step = s.step;
        l.at = seat_.mark();
        r_.levelList.push_back(l);
        searched_ = 0;
        barrierW_ = barrierH_ = 0;
        barrierGrown_ = false;
    }
    return r_.levelList.back();
}

// Gives up after 1800 / 10 = 180 looks. A look that finds an advertisement counts as one step
// though it lasts longer, so the real time can exceed 30 s. On Ended, s may be unfilled or hold an
// older look.
Player::Turn Player::waitForTurn(Sight& s) {
    for (int waited = 0; waited < kStrandFrames; waited += kPoll) {
        if (seat_.ended()) return Turn::Ended;
        s = seat_.look();
        if (s.lossMenu) return Turn::Loss;
        if (seat_.adOnScreen()) {
            seat_.frames(30);  // an advertisement nobody asked for: closed when it lets us
            seat_.adClose();
            continue;
        }
        if (s.readyToThrow()) return Turn::Throw;
        seat_.frames(kPoll);
    }
    return Turn::Stranded;
}

bool Player::handleLoss() {
    // Only the first loss fixes this count; scores made after a continue no longer change it.
    if (!lost_) {
        lost_ = true;
        r_.scoresBeforeFirstLoss = scored_;
    }
    // The menu comes in; the player reads it, then taps.
    for (int waited = 0; waited < 300; waited += 10) {
        seat_.frames(10);
        // The first pass only waits, so the first tap comes after 20 frames.
        if (waited < 10) continue;
        // Continuing is always tried first; the run is given up only when this button cannot be
        // clicked.
        if (seat_.click("ContinueBtnClick")) {
            for (int i = 0; i < 60 && !seat_.rewardedOnScreen(); ++i) seat_.frames(1);
            if (seat_.rewardedOnScreen()) {
                seat_.frames(30);  // watched to the end
                seat_.adReward();
                ++r_.continues;
                return true;
            }
            continue;  // it failed to show: the menu stays; try again or decline
        }
        // The second button is tried only if the first cannot be clicked. An advertisement may or
        // may not follow, and the run ends as lost either way.
        if (seat_.click("RestartBtnClick") || seat_.click("NothanksBtnClick")) {
            for (int i = 0; i < 30 && !seat_.adOnScreen(); ++i) seat_.frames(1);
            if (seat_.adOnScreen()) {
                seat_.frames(30);  // the close button comes, the player taps it
                seat_.adClose();
            }
            r_.end = "lost";
            return false;
        }
    }
    strand("no button of the loss menu in reach");
    return false;
}

// The pause belongs right after the first throw and the restart right after the third. A true
// result means the scene may have changed, so play() must look again before throwing.
bool Player::detour() {
    const bool pause = o_.pauseOnce && r_.pauses == 0 && r_.throws == 1;
    const bool restart = o_.restartOnce && r_.restarts == 0 && r_.throws == 3;
    if (!pause && !restart) return false;
    if (!seat_.click("PauseBtnClick")) return false;
    ++r_.pauses;
    seat_.frames(45);  // the menu comes in and is read
    if (restart && seat_.click("RestartBtnClick")) {
        ++r_.restarts;
        return true;
    }
    // If Restart could not be clicked, the game is resumed like a plain pause. Without Resume the
    // run is stranded, and play() learns that from the problem text.
    if (!seat_.click("ResumeBtnClick")) strand("the pause menu has no Resume in reach");
    return true;
}

// May return without throwing when the scene changes, the barrier still grows or no throw is
// found. Those visits count neither as throws nor as tries, and play() simply comes round again.
void Player::throwOnce(const Sight& ready) {
    LevelTries& lvl = level(ready);
    const double s = o_.skill.level;
    std::uniform_real_distribution<double> unit(0, 1);
    // Drawn anew on each visit: at skill 0.7 about 70% go to the planner and 30% to the dots.
    // Skill 0 always uses the dots, since no draw is below 0.
    const bool byDots = !o_.skill.beginner() && s < 1 && !(unit(rng_) < s);
    // Look for a moment: the guards' speed, the glide's rhythm (frame by frame for the flight
    // ahead; a glance for the dots).
    std::vector<Sight> watch{ready};
    // The look passed in counts as the first, so a gliding ring is watched for 11 more frames and
    // a still one for 3.
    const int looks = byDots ? 2 : ready.gliding ? 12 : 4;
    const int apart = byDots ? 4 : 1;
    for (int i = 1; i < looks; ++i) {
        seat_.frames(apart);
        watch.push_back(seat_.look());
        if (!watch.back().readyToThrow()) return;  // something changed: wait again
    }
    // A barrier still growing in is not its size yet: wait until it stops growing.
    if (ready.hasObstacle) {
        for (const Sight& w : watch)
            for (const ObstacleSight& b : w.obstacles) {
                if (b.centre.y < w.station.y + 0.05) continue;
                // Must come before the maximum is updated, or every width would pass. With widths
                // 0.4, 0.6, 0.6 the third look finds no growth and settles it.
                if (b.width > 0 && b.width <= barrierW_) barrierGrown_ = true;
                barrierW_ = std::max(barrierW_, b.width);
                barrierH_ = std::max(barrierH_, b.height);
            }
        if (!barrierGrown_) {
            seat_.frames(kPoll);
            return;
        }
    }
    if (byDots) {
        // By the dots, as they are drawn.
        seat_.takeHeard();
        dots_->throwAt(seat_, watch, DotsHand::at(s), rng_);
    } else {
        planner_->look(watch, barrierW_, barrierH_);
        const bool ownMoment = !o_.skill.beginner();
        // The share of error left in the hand: skill 0.7 gives 0.3, and a beginner has the full 1.
        const double slip = o_.skill.beginner() ? 1 : 1 - s;
        Plan plan;
        if (ownMoment) {
            plan = planner_->choose(0, kStrongWindow);
            // With four looks each fruitless visit adds 24, so the search ends after 25 of them.
            // Then the level is marked impossible and the throw goes ahead with the pull the plan
            // holds.
            if (!plan.found && searched_ < kSearchFrames) {
                searched_ += 20 + looks;
                seat_.frames(20);
                return;  // nothing goes in yet: watch a little longer
            }
            if (!plan.found) lvl.impossible = true;
        } else {
            // A beginner does not choose the moment: a wait of 0 to 59 frames is drawn and the
            // planner is asked for that frame alone.
            int wait = static_cast<int>(std::floor(unit(rng_) * 60));
            plan = planner_->choose(wait, wait);
        }
        P2 pull = plan.pull;
        if (slip > 0) {
            // At a slip of 0.3 the direction strays by a standard deviation of 0.9 degrees and the
            // length by 1.8%. A slip of 0 skips this block, so the planned pull is used exactly.
            std::normal_distribution<double> dirNoise(0, 3.0 * slip);
            std::normal_distribution<double> lenNoise(0, 0.06 * slip);
            double a = std::atan2(pull.y, pull.x) + dirNoise(rng_) * 3.14159265358979 / 180;
            double len = length(pull) * (1 + lenNoise(rng_));
            pull = {std::cos(a) * len, std::sin(a) * len};
        }

        seat_.frames(plan.wait);
        // The result is dropped on purpose: contacts heard before this throw must not be counted
        // in the cause of its miss.
        seat_.takeHeard();
        // The scene has moved during the wait, so the press point comes from a fresh look and not
        // from the ones the plan was made with.
        Sight before = seat_.look();
        P2 press = pressPoint(before, pull);
        // The finger moves against the pull: from a press at (2, 1), a pull of (0, 1) ends at (2,
        // 0).
        seat_.drag(press, press - pull, kDragFrames);
    }
    ++r_.throws;
    ++lvl.tries;
    searched_ = 0;
    if (o_.onThrow) o_.onThrow();

    // Watch the ball until it scores, comes back, or the run is lost.
    bool launched = false, below = false;
    double apex = -1e9;
    // A full ball's width below the trigger circle of the ring thrown from: with the station at 0,
    // a trigger radius of 0.5 and a ball radius of 0.25, that is -1.
    const double lossY = ready.station.y - rules_.triggerRadius - 2 * rules_.ballRadius;
    Sight now;
    bool settled = false;
    for (int waited = 0; waited < 900 && !seat_.ended(); waited += kPoll) {
        seat_.frames(kPoll);
        now = seat_.look();
        // Launched and below stay true once seen, because the ball may be at rest again by the
        // last look.
        launched |= now.ballSimulated;
        apex = std::max(apex, now.ball.y);
        if (now.ball.y < lossY) below = true;
        if (now.numberLevel != ready.numberLevel || now.score != ready.score || now.lossMenu) {
            settled = true;
            break;
        }
        // The second case is a drag that never sent the ball off. It is accepted only from the
        // fourth look, 40 frames in, so that a slow release is not mistaken for it.
        if (now.readyToThrow() || (!launched && !now.dragging && waited > 20)) {
            settled = true;
            break;
        }
    }
    // A game that quit during the flight is not stranded here; the next waitForTurn reports it.
    if (!settled && !seat_.ended()) {
        strand("the ball never settled after a throw");
        return;
    }
    if (now.numberLevel > ready.numberLevel) {
        lvl.scored = true;
        ++scored_;
        r_.score = now.score;
        r_.levels = now.numberLevel;
        return;
    }
    // Taken only for a miss. What a scoring throw left behind is dropped before the next throw.
    Seat::Heard heard = seat_.takeHeard();
    MissSeen seen;
    seen.guard = heard.guard;
    seen.barrier = heard.barrier;
    seen.wall = heard.wall;
    seen.launched = launched;
    seen.below = below;
    seen.lossMenu = now.lossMenu;
    seen.apex = apex;
    seen.targetY = ready.target.y;
    seen.guardRadius = rules_.guardRadius;
    const std::string cause = missCause(seen);
    ++lvl.misses[cause];
}

void Player::play() {
    r_.skill = o_.skill.name;
    r_.skillLevel = o_.skill.level;
    r_.seed = o_.seat.seed;
    r_.startScore = o_.seat.startScore;
    if (!seat_.ok()) {
        r_.end = "error";
        r_.problem = seat_.error();
        return;
    }
    rules_ = readRules(seat_.data());
    planner_ = std::make_unique<Planner>(rules_, kDragFrames);
    dots_ = std::make_unique<DotsAim>(rules_);
    // The fault is tested only between turns, so a throw or menu under way is finished first.
    while (!seat_.fault()) {
        Sight s;
        Turn t = waitForTurn(s);
        if (t == Turn::Ended) {
            r_.end = "quit";
            r_.problem = "the game quit";
            break;
        }
        if (t == Turn::Stranded) {
            strand("nothing to do for 30 s: no throw, no menu");
            break;
        }
        r_.score = s.score;
        if (t == Turn::Loss) {
            if (!handleLoss()) break;
            continue;
        }
        // Both limits are tested before level() is called, so a level reached but not played gets
        // no entry in the list.
        if (s.numberLevel >= o_.maxLevels) {
            r_.end = "levels";
            break;
        }
        if (r_.throws >= o_.maxThrows) {
            r_.end = "throws";
            break;
        }
        // Tries add up over continues at the same level and score, which keeps a run from going on
        // forever at a level it cannot pass.
        if (const LevelTries& l = level(s); !l.scored && l.tries >= kMaxTriesAtLevel) {
            r_.end = "stuck";
            break;
        }
        if (detour()) {
            if (!r_.problem.empty()) break;
            continue;
        }
        throwOnce(s);
        if (!r_.problem.empty()) break;
    }
    // Comes after the loop so that a fault replaces any ending already noted, such as a loss.
    if (const auto& f = seat_.fault()) {
        // What a player would have seen go wrong, with the commands that show it again.
        r_.end = "player check";
        r_.problem = "player check: " + f->check + ": " + f->detail;
        std::cerr << "ringshot --bot: " << o_.skill.name << " seed " << o_.seat.seed << ": "
                  << r_.problem << "\n  replay: ringshot --headless " << replayOptions(o_.seat)
                  << " <<'EOF'\n"
                  << seat_.script() << "state\nEOF\n";
    }
    // Without a loss, every score of the run came before the first one.
    if (!lost_) r_.scoresBeforeFirstLoss = scored_;
    r_.frames = seat_.frameCount();
    if (o_.keepScript) {
        r_.script = seat_.script();
        r_.endState = seat_.snapshot();
    }
}

}  // namespace

// A replay that cannot be written only prints a message; the record is returned all the same.
RunRecord playRun(const RunOptions& options) {
    RunRecord r;
    Player p(options, r);
    p.play();
    if (!options.replayFile.empty()) {
        std::string why;
        if (!p.writeReplay(options.replayFile, why))
            std::fprintf(stderr, "ringshot: %s\n", why.c_str());
    }
    return r;
}

}  // namespace ringshot::bot
