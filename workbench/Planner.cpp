#include "workbench/Planner.h"

#include <algorithm>
#include <cmath>

#include "game/aim/FlightSketch.h"
#include "platform/math.h"

namespace ringshot::bot {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;
constexpr double kSafeWorth = 60;  // degrees of margin a throw that never slips is worth

double wrap180(double a) { return std::remainder(a, 360.0); }

platform::Vec2 f2(P2 p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }
P2 d2(platform::Vec2 p) { return {p.x, p.y}; }

SketchBox boxOf(const Motion::Bar& b, P2 centre, double ballRadius) {
    return SketchBox::around(f2(centre), f2({b.width, b.height}), static_cast<float>(b.angle),
                             static_cast<float>(ballRadius));
}

// The engine's smoothing towards a goal with smoothing time T, a frame of dt at a time (the
// glide step of a moving target), kept in the game's floats.
P2 smoothStep(P2 c, P2 goal, P2& v, double T, double dt) {
    platform::Vec2 vf = f2(v);
    const platform::Vec2 r = platform::smoothDamp(f2(c), f2(goal), vf, static_cast<float>(T), -1.0f,
                                                  static_cast<float>(dt));
    v = d2(vf);
    return d2(r);
}

// The velocity with which one smoothing step goes from c to `next`: the step is linear in the
// velocity (short of passing the goal), so two steps tell its offset and slope.
P2 velocityBetween(P2 c, P2 next, P2 goal, double T, double dt) {
    P2 v0{}, v1{1, 1};
    const P2 r0 = smoothStep(c, goal, v0, T, dt), r1 = smoothStep(c, goal, v1, T, dt);
    const P2 slope = r1 - r0;
    auto solve = [](double want, double at0, double k) { return k != 0 ? (want - at0) / k : 0; };
    return {solve(next.x, r0.x, slope.x), solve(next.y, r0.y, slope.y)};
}

// Close enough to a glide's end to turn back (0.1 units).
bool atEnd(P2 c, P2 end) {
    P2 d = end - c;
    return d.x * d.x + d.y * d.y < 0.01;
}

double distanceToSegment(P2 p, P2 a, P2 b) {
    P2 ab = b - a, ap = p - a;
    double l2 = ab.x * ab.x + ab.y * ab.y;
    double t = l2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0, 1.0) : 0.0;
    return length(p - (a + ab * t));
}

}  // namespace

Planner::Planner(const Rules& rules, int dragFrames)
    : rules_(rules), dragFrames_(dragFrames), model_(rules) {
    path_.reserve(512);
}

P2 Planner::startOf(P2 pull) const {
    return d2(rules_.throwing.startOf(f2(scenery_.station), f2(pull)));
}

P2 Planner::velocityOf(P2 pull) const { return d2(rules_.throwing.launch(f2(pull)).velocity); }

void Planner::look(const std::vector<Sight>& watch, double barrierWidth, double barrierHeight) {
    const Sight& now = watch.back();
    const Sight& first = watch.front();
    Scenery s;
    s.wallX = now.wallX;
    s.wallY = now.station.y;
    s.station = now.station;
    s.guards = now.guards;
    s.selected = now.selectedGuard;
    Motion& m = s.motion;
    m.frameTime = rules_.frameTime;
    m.rotation = now.rotation;
    long frames = now.frame - first.frame;
    m.omega = frames > 0 ? (now.rotation - first.rotation) / (frames * rules_.frameTime) : 0;
    scenery_ = s;
    if (now.gliding && watch.size() >= 3)
        fitGlide(watch);
    else
        scenery_.motion.centre = {now.target};

    // The obstacles of this level stand above the station; the last level's shrinks below it.
    for (const ObstacleSight& b : now.obstacles) {
        if (b.centre.y < now.station.y + 0.05) continue;
        Motion::Bar bar;
        bar.centre = b.centre;
        bar.width = b.width;
        bar.height = b.height;
        bar.angle = b.angle;
        bar.round = b.round;
        bar.kind = b.kind;
        // The same barrier in the first look: the nearest one above the station.
        for (const ObstacleSight& o : first.obstacles) {
            if (o.centre.y < first.station.y + 0.05 || std::fabs(o.centre.y - b.centre.y) > 0.05)
                continue;
            // A pulsing barrier is taken at its largest.
            bar.width = std::max(bar.width, o.width);
            bar.height = std::max(bar.height, o.height);
            if (std::fabs(o.centre.x - b.centre.x) > 1e-4 && now.gliding) bar.follows = true;
        }
        bar.width = std::max(bar.width, barrierWidth);
        bar.height = std::max(bar.height, barrierHeight);
        bar.above = b.centre.y - now.station.y;
        scenery_.motion.obstacles.push_back(bar);
    }
    model_.setScenery(scenery_);

    const int n = std::max(1, now.guards);
    spanDeg_ = 360.0 / n;
    double reach = rules_.ballRadius + rules_.guardThickness / 2;
    double corner = std::asin(std::min(1.0, reach / rules_.guardRadius)) * kDeg;
    halfWindow_ = spanDeg_ / 2 + rules_.guardGap / 2 - corner;
}

// The glide is the engine's smoothing from rest at its first end towards the other, then
// back, for as long as the level lasts. Only its smoothing time is not on screen: it is the
// one whose glide from rest passes through the frames seen, one after the other.
void Planner::fitGlide(const std::vector<Sight>& watch) {
    const Sight& now = watch.back();
    const double dt = rules_.frameTime;
    glideA_ = now.glideA;
    glideB_ = now.glideB;
    std::vector<P2> obs;
    for (const Sight& s : watch) obs.push_back(s.target);
    const size_t k = obs.size();
    constexpr int kFrames = 1800;  // half a minute of gliding seen from its start

    std::vector<P2> seq;
    seq.reserve(kFrames + 600);
    auto glide = [&](double T, int frames) {
        seq.clear();
        P2 c = glideA_, v{};
        P2 ends[2] = {glideA_, glideB_};
        int goal = 1;
        seq.push_back(c);
        for (int i = 0; i < frames; ++i) {
            c = smoothStep(c, ends[goal], v, T, dt);
            if (atEnd(c, ends[goal])) goal = 1 - goal;
            seq.push_back(c);
        }
    };
    // The best match of the frames seen along the glide: its error and where it starts.
    auto match = [&](double T, size_t& at) {
        glide(T, kFrames);
        double best = 1e300;
        for (size_t n = 0; n + k <= seq.size(); ++n) {
            P2 d0 = seq[n] - obs[0];
            if (d0.x * d0.x + d0.y * d0.y > 4e-4) continue;
            double err = 0;
            for (size_t i = 0; i < k && err < best; ++i) {
                P2 d = seq[n + i] - obs[i];
                err += d.x * d.x + d.y * d.y;
            }
            if (err < best) {
                best = err;
                at = n;
            }
        }
        return best;
    };

    double bestT = 1, bestErr = 1e300;
    size_t at = 0;
    for (int i = 0; i <= 160; ++i) {
        double T = 0.01 * std::pow(200.0, i / 160.0);  // the editor's 0.01 s to 2 s
        size_t n = 0;
        double err = match(T, n);
        if (err < bestErr) {
            bestErr = err;
            bestT = T;
        }
    }
    double lo = bestT / 1.04, hi = bestT * 1.04;
    for (int it = 0; it < 30; ++it) {
        double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;
        size_t n = 0;
        if (match(a, n) < match(b, n))
            hi = b;
        else
            lo = a;
    }
    bestT = (lo + hi) / 2;
    bestErr = match(bestT, at);

    // Long glides drift from a replay from rest (the game counts in floats): go on from the
    // frames seen themselves, with that smoothing time (refined) and the speed they show.
    const P2 ends[2] = {glideA_, glideB_};
    auto fromSeen = [&](int goal, double T, std::vector<P2>* ahead, int frames) {
        P2 c = obs[0];
        P2 v = velocityBetween(c, obs[1], ends[goal], T, dt);
        double err = 0;
        for (size_t i = 1; i < k + static_cast<size_t>(frames); ++i) {
            c = smoothStep(c, ends[goal], v, T, dt);
            if (atEnd(c, ends[goal])) goal = 1 - goal;
            if (i < k) {
                P2 d = c - obs[i];
                err += d.x * d.x + d.y * d.y;
            }
            if (ahead && i + 1 >= k) ahead->push_back(c);
        }
        return err;
    };
    int goal = 0;
    double goalErr = 1e300;
    for (int g = 0; g < 2; ++g) {
        double err = fromSeen(g, bestT, nullptr, 0);
        if (err < goalErr) {
            goalErr = err;
            goal = g;
        }
    }
    lo = bestT / 1.3;
    hi = bestT * 1.3;
    for (int it = 0; it < 30; ++it) {
        double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;
        if (fromSeen(goal, a, nullptr, 0) < fromSeen(goal, b, nullptr, 0))
            hi = b;
        else
            lo = a;
    }
    double seenT = (lo + hi) / 2;
    if (fromSeen(goal, seenT, nullptr, 0) < goalErr) bestT = seenT;

    // From the newest frame seen on, eight seconds ahead.
    std::vector<P2> ahead;
    ahead.reserve(500);
    fromSeen(goal, bestT, &ahead, 480);
    if (ahead.empty()) ahead.push_back(now.target);
    ahead.front() = now.target;
    scenery_.motion.centre = std::move(ahead);
}

Planner::Candidate Planner::sketch(P2 pull, int minWait, int maxWait) {
    Candidate best;
    best.pull = pull;
    const Motion& m = scenery_.motion;
    const double dt = rules_.physicsStep, ft = rules_.frameTime;
    const double rb = rules_.ballRadius;
    FlightSketch fs;
    fs.gravity = f2(rules_.gravity * rules_.ballGravityScale);
    fs.ballRadius = static_cast<float>(rb);
    fs.wallX = static_cast<float>(scenery_.wallX);
    fs.wallBounce = static_cast<float>(std::max(rules_.wallBounce, rules_.ballBounce));
    fs.step = static_cast<float>(dt);
    const double rOut = rules_.guardRadius + rules_.guardThickness / 2 + rb;
    const double rIn = rules_.guardRadius - rules_.guardThickness / 2 - rb;
    // The gate is judged over the whole band of the guards, even where the catch area reaches
    // into it: a throw that only grazes the band would clip a guard at the slightest slip.
    const double rTrig = std::min(rules_.triggerRadius + rb, std::max(rIn, 0.0));
    const P2 g = rules_.gravity * rules_.ballGravityScale;
    const bool glides = m.centre.size() > 1;
    const P2 fixedCentre = m.centre.empty() ? P2{} : m.centre.front();

    // The ball's path, step by step, with the walls folding it back. Stops at a fixed
    // barrier, or once it falls below its station.
    // The obstacles that stand still, grown by the ball's radius.
    SketchBox fixedBoxes[4];
    int nBoxes = 0;
    for (const Motion::Bar& b : m.obstacles)
        if (!b.follows && nBoxes < 4) fixedBoxes[nBoxes++] = boxOf(b, b.centre, rb);
    P2 p = startOf(pull), v = velocityOf(pull);
    path_.clear();
    bool near = false;
    {
        // Too weak to rise to the ring at all (walls only turn it sideways).
        double ringLow = glides ? std::min(glideA_.y, glideB_.y) : fixedCentre.y;
        double apex = p.y + (v.y > 0 && g.y < 0 ? v.y * v.y / (-2 * g.y) : 0);
        if (apex < ringLow - rOut) return best;
    }
    const double lossY = scenery_.station.y - rules_.triggerRadius - 2 * rb;
    // Below this, going down, it can no longer reach the ring.
    double lowest = fixedCentre.y;
    if (glides) lowest = std::min(glideA_.y, glideB_.y);
    lowest = std::max(lossY, lowest - rOut);
    const double reach2 = (rOut + 0.02) * (rOut + 0.02);
    const double glideReach = rOut + 0.1;
    const int maxSteps = static_cast<int>(2.5 / dt);
    platform::Vec2 pf = f2(p), vf = f2(v);
    for (int k = 0; k < maxSteps; ++k) {
        fs.advance(pf, vf);
        p = d2(pf);
        v = d2(vf);
        bool blocked = false;
        for (int i = 0; i < nBoxes; ++i)
            if (fixedBoxes[i].holds(pf)) blocked = true;
        if (blocked) break;
        path_.push_back(p);
        if (!near) {
            if (glides) {
                near = distanceToSegment(p, glideA_, glideB_) < glideReach;
            } else {
                P2 d = p - fixedCentre;
                near = d.x * d.x + d.y * d.y < reach2;
            }
        }
        if (v.y < 0 && p.y < lowest) break;
    }
    if (!near || path_.empty()) return best;

    const int rMin = releaseFrame(minWait), rMax = releaseFrame(maxWait);
    const double gateOffset = scenery_.selected * spanDeg_;
    const double omegaFrame = m.omega * ft;  // degrees per frame

    // The passage through the guards' band for a release in frame R: the ball's angle minus
    // the gate's at every step in the band. Empty when it does not go in deep.
    std::vector<double> deltas;
    deltas.reserve(64);
    const double rOut2 = rOut * rOut, rIn2 = rIn > 0 ? rIn * rIn : 0, rTrig2 = rTrig * rTrig;
    auto passage = [&](int R) -> bool {
        deltas.clear();
        const double frame0 = R - 1;
        bool entered = false;
        for (size_t k = 0; k < path_.size(); ++k) {
            const double t = (static_cast<double>(k) + 1) * dt;
            const double f = frame0 + t / ft;
            for (const Motion::Bar& b : m.obstacles)
                if (b.follows &&
                    boxOf(b, m.obstacleAt(b, scenery_.station, f), rb).holds(f2(path_[k])))
                    return false;
            P2 c = glides ? m.centreAt(f) : fixedCentre;
            P2 rel = path_[k] - c;
            double d2 = rel.x * rel.x + rel.y * rel.y;
            if (!entered && d2 >= rOut2) continue;
            entered = true;
            if (d2 < rTrig2) return !deltas.empty();  // in the ring
            if (d2 >= rOut2) return false;            // out again without reaching it
            if (d2 > rIn2) {
                double gate = m.rotationAt(f) + gateOffset;
                deltas.push_back(wrap180(std::atan2(rel.y, rel.x) * kDeg - gate));
            }
        }
        return false;
    };
    // How far the passage keeps from the gate's edges: the worst step.
    auto marginOf = [&]() {
        double lo = 1e9, hi = -1e9;
        double ref = deltas.front();
        for (double d : deltas) {
            double u = ref + wrap180(d - ref);
            lo = std::min(lo, u);
            hi = std::max(hi, u);
        }
        return std::make_pair(lo, hi);
    };
    auto consider = [&](int R, double margin) {
        double waitSec = (R - rMin) * ft;
        double value = std::min(margin, 0.6 * halfWindow_) - 2.0 * waitSec;
        if (value > best.value) {
            best.value = value;
            best.margin = margin;
            best.wait = R - dragFrames_ - 2;
        }
    };

    if (!glides) {
        // The path does not depend on the moment; only the gate does, turning steadily.
        if (!passage(rMin)) return best;
        auto [lo, hi] = marginOf();
        if (std::fabs(omegaFrame) < 1e-9) {
            consider(rMin, halfWindow_ - std::max(std::fabs(lo), std::fabs(hi)));
            return best;
        }
        // Later releases turn the gate on: the deltas fall by omegaFrame a frame.
        double period = 360.0 / std::fabs(omegaFrame);
        double mid = (lo + hi) / 2;
        double shift = mid / omegaFrame;  // frames after rMin that centre the passage
        shift = std::fmod(shift, period);
        if (shift < 0) shift += period;
        auto marginAt = [&](int R) {
            double s = (R - rMin) * omegaFrame;
            return halfWindow_ - std::max(std::fabs(wrap180(lo - s)), std::fabs(wrap180(hi - s)));
        };
        for (double x = shift; x <= rMax - rMin + 0.5; x += period) {
            int R = rMin + static_cast<int>(std::lround(x));
            if (R <= rMax) consider(R, marginAt(R));
        }
        consider(rMin, marginAt(rMin));
        consider(rMax, marginAt(rMax));
        return best;
    }

    // A gliding target: try release frames across the window.
    const int stride = rMax - rMin > 40 ? 3 : 1;
    for (int R = rMin; R <= rMax; R += stride) {
        if (!passage(R)) continue;
        auto [lo, hi] = marginOf();
        consider(R, halfWindow_ - std::max(std::fabs(lo), std::fabs(hi)));
    }
    return best;
}

Outcome Planner::fly(P2 pull, int wait) {
    return model_.fly(startOf(pull), velocityOf(pull), releaseFrame(wait));
}

Plan Planner::choose(int minWait, int maxWait) {
    std::vector<Candidate> found;
    const double lenLo = rules_.throwing.minDistance + 0.05, lenHi = rules_.throwing.maxDistance;
    auto dirOf = [](double deg, double len) {
        return P2{std::cos(deg / kDeg) * len, std::sin(deg / kDeg) * len};
    };
    Candidate overall;
    constexpr int kAngles = 58;
    const int lengths = static_cast<int>(std::floor((lenHi - lenLo) / 0.1 + 1e-9)) + 1;
    std::vector<Candidate> grid;
    grid.reserve(static_cast<size_t>(kAngles * lengths));
    for (int i = 0; i < kAngles; ++i)
        for (int j = 0; j < lengths; ++j) {
            Candidate c = sketch(dirOf(4 + 3 * i, lenLo + 0.1 * j), minWait, maxWait);
            if (c.value > overall.value) overall = c;
            grid.push_back(c);
        }
    // A throw that still goes in when the hand slips (some 3 degrees, 6 % of the pull) is
    // worth more than a tighter one: what a good player aims for. Its neighbours on the grid,
    // weighed by how likely such a slip is, tell how safe it is.
    for (int i = 0; i < kAngles; ++i)
        for (int j = 0; j < lengths; ++j) {
            Candidate& c = grid[static_cast<size_t>(i * lengths + j)];
            if (c.margin <= 0) continue;
            const double sigmaLen = 0.06 * (lenLo + 0.1 * j) / 0.1;  // in grid cells
            double in = 0, all = 0;
            for (int di = -2; di <= 2; ++di)
                for (int dj = -2; dj <= 2; ++dj) {
                    double w = std::exp(-0.5 * (di * di + dj * dj / (sigmaLen * sigmaLen)));
                    all += w;
                    int ni = i + di, nj = std::clamp(j + dj, 0, lengths - 1);
                    if (ni >= 0 && ni < kAngles &&
                        grid[static_cast<size_t>(ni * lengths + nj)].margin > 0)
                        in += w;
                }
            c.value += kSafeWorth * in / all;
            found.push_back(c);
        }
    std::sort(found.begin(), found.end(),
              [](const Candidate& x, const Candidate& y) { return x.value > y.value; });
    // A few different ones, each refined around where it was found.
    std::vector<Candidate> tops;
    for (const Candidate& c : found) {
        bool distinct = true;
        for (const Candidate& t : tops)
            if (length(t.pull - c.pull) < 0.12) distinct = false;
        if (distinct) tops.push_back(c);
        if (tops.size() >= 4) break;
    }
    for (Candidate& t : tops) {
        double a0 = std::atan2(t.pull.y, t.pull.x) * kDeg, l0 = length(t.pull);
        const double safety = t.value - std::min(t.margin, 0.6 * halfWindow_);
        Candidate best = t;
        for (double da = -1.5; da <= 1.5 + 1e-9; da += 0.5)
            for (double dl = -0.06; dl <= 0.06 + 1e-9; dl += 0.02) {
                double len = std::clamp(l0 + dl, lenLo, lenHi);
                Candidate c = sketch(dirOf(a0 + da, len), minWait, maxWait);
                c.value += safety;  // as safe as where it was found: it is that close
                if (c.value > best.value) best = c;
            }
        t = best;
    }
    std::sort(tops.begin(), tops.end(),
              [](const Candidate& x, const Candidate& y) { return x.value > y.value; });

    Plan plan;
    double fallbackMargin = -1e9;  // the fallback's margin, weighed against the others' value
    for (const Candidate& t : tops) {
        Outcome o = fly(t.pull, t.wait);
        if (o.kind == Outcome::Score && !o.struckGuard) {
            plan.found = true;
            plan.pull = t.pull;
            plan.wait = t.wait;
            return plan;
        }
        if (!plan.found && t.value > fallbackMargin) {
            plan.pull = t.pull;
            plan.wait = t.wait;
            fallbackMargin = t.margin;
        }
    }
    if (tops.empty()) {
        // Nothing goes in: throw at the target all the same, as near the gate as it gets.
        if (overall.value > -1e9) {
            plan.pull = overall.pull;
            plan.wait = overall.wait;
        } else {
            P2 to = scenery_.motion.centre.empty() ? P2{0, 1} : scenery_.motion.centre.front();
            P2 d = to - scenery_.station;
            double l = length(d);
            plan.pull = l > 0 ? d * (0.7 * rules_.throwing.maxDistance / l)
                              : P2{0, rules_.throwing.maxDistance};
            plan.wait = minWait;
        }
    }
    return plan;
}

}  // namespace ringshot::bot
