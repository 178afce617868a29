#include "workbench/Novice.h"

#include <algorithm>
#include <cmath>

#include "game/aim/FlightSketch.h"

namespace ringshot::bot {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;
constexpr int kLookFrames = 6;   // a move of the finger and a look at the dots: 0.1 s
constexpr double kFine = 0.08;   // the dots run this near the ring's centre: good enough
constexpr double kHigher = 10;   // degrees a blocked arc is raised by, a look at a time
constexpr double kEdge = 20;     // degrees from the open guard's ends a player keeps the ball
constexpr int kGuessSteps = 20;  // dots' spacings a player carries the flight on, at most

double wrap180(double a) { return std::remainder(a, 360.0); }

P2 rotate(P2 v, double deg) {
    const double c = std::cos(deg / kDeg), s = std::sin(deg / kDeg);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

platform::Vec2 f2(P2 p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

bool inside(const ObstacleSight& o, P2 p, double ballRadius) {
    if (o.round) return length(p - o.centre) < o.width / 2 + ballRadius;
    return SketchBox::around(f2(o.centre), f2({o.width, o.height}), static_cast<float>(o.angle),
                             static_cast<float>(ballRadius))
        .holds(f2(p));
}

double halfWidth(const ObstacleSight& o) {
    const double a = o.angle / kDeg;
    return o.round ? o.width / 2
                   : std::fabs(o.width / 2 * std::cos(a)) + std::fabs(o.height / 2 * std::sin(a));
}

// Under or over it in line: no arc clears it, only a wall does.
bool inLine(const ObstacleSight& o, P2 ball, P2 goal) {
    const double reach = halfWidth(o) + 0.3;
    return std::fabs(ball.x - o.centre.x) < reach || std::fabs(goal.x - o.centre.x) < reach;
}

}  // namespace

DotsHand DotsHand::at(double level) {
    const double s = std::clamp(level, 0.0, 1.0);
    DotsHand h;
    h.looks = 5 + static_cast<int>(std::lround(3 * s));
    h.bend = 0.5 + 0.5 * s;
    h.lead = s;
    h.dirSlip *= 1 - s;
    h.lenSlip *= 1 - s;
    h.timingSlip *= 1 - s;
    h.correction *= 1 - s;
    h.guessSlip *= 1 - s;
    return h;
}

DotsAim::DotsAim(const Rules& rules) : rules_(rules) { path_.reserve(kGuessSteps + 256); }

DotsReading DotsAim::read(const Sight& s, P2 goal, double bend) {
    DotsReading r;
    path_.clear();
    path_.push_back(s.ball);
    for (P2 d : s.dots) path_.push_back(d);
    const size_t seen = path_.size();
    if (seen < 2) return r;
    r.seen = true;

    // Past the last dot: on along the last step, bending as the last steps bent (folded back
    // at a wall as the dots are), or less.
    const double wall = s.wallX > 0 ? s.wallX : s.screenToWorld.x;
    P2 step = path_[seen - 1] - path_[seen - 2];
    double fall = 0;
    if (seen >= 3)
        fall = bend *
               ((path_[seen - 1].y - path_[seen - 2].y) - (path_[seen - 2].y - path_[seen - 3].y));
    P2 p = path_.back();
    const double floor = std::min(goal.y, s.station.y) - 1;
    for (int k = 0; k < kGuessSteps && !(step.y < 0 && p.y < floor); ++k) {
        step.y += fall;
        p = p + step;
        if (wall > 0 && p.x > wall) {
            p.x = 2 * wall - p.x;
            step.x = -step.x;
        } else if (wall > 0 && p.x < -wall) {
            p.x = -2 * wall - p.x;
            step.x = -step.x;
        }
        path_.push_back(p);
    }

    // The nearest the flight comes to the goal, and where it first comes inside the guards.
    double best = 1e300;
    const double ring = rules_.guardRadius;
    for (size_t i = 0; i + 1 < path_.size(); ++i) {
        const P2 a = path_[i], ab = path_[i + 1] - a, ag = goal - a;
        const double l2 = ab.x * ab.x + ab.y * ab.y;
        const double t = l2 > 0 ? std::clamp((ag.x * ab.x + ag.y * ab.y) / l2, 0.0, 1.0) : 0.0;
        const P2 q = a + ab * t;
        const double d = length(q - goal);
        if (d < best) {
            best = d;
            r.closest = q;
            r.at = static_cast<double>(i) + t;
        }
        if (!r.enters && length(path_[i + 1] - goal) < ring && length(a - goal) >= ring) {
            // The crossing of the circle, by halving the step.
            double lo = 0, hi = 1;
            for (int it = 0; it < 12; ++it) {
                const double mid = (lo + hi) / 2;
                (length(a + ab * mid - goal) < ring ? hi : lo) = mid;
            }
            const P2 e = a + ab * hi - goal;
            r.enters = true;
            r.entryDeg = std::atan2(e.y, e.x) * kDeg;
        }
    }
    r.past = r.at > static_cast<double>(seen - 1);
    // The folds at a wall before it: the dots' sideways way turns back at each.
    double way = 0;
    for (size_t i = 1; i < path_.size() && static_cast<double>(i) - 1 < r.at; ++i) {
        const double dx = path_[i].x - path_[i - 1].x;
        if (dx * way < 0) ++r.folds;
        if (dx != 0) way = dx;
    }

    // The dots, and the guess past them, running through an obstacle on the way in.
    const size_t upTo = std::min(path_.size() - 1, static_cast<size_t>(std::ceil(r.at)));
    for (const ObstacleSight& o : s.obstacles) {
        if (o.centre.y < s.station.y + 0.05) continue;  // the last level's, shrinking away
        for (size_t i = 0; i < upTo && !r.blocked; ++i)
            for (int j = 0; j < 4 && !r.blocked; ++j)
                r.blocked =
                    inside(o, path_[i] + (path_[i + 1] - path_[i]) * (j / 4.0), rules_.ballRadius);
        if (r.blocked && !r.blocker) r.blocker = &o;
    }
    return r;
}

void DotsAim::throwAt(Seat& seat, const std::vector<Sight>& watch, const DotsHand& hand,
                      std::mt19937_64& rng) {
    const Sight& first = watch.front();
    const Sight& now = watch.back();
    const double ft = rules_.frameTime;
    const long seenFrames = now.frame - first.frame;
    const double omega =
        seenFrames > 0 ? wrap180(now.rotation - first.rotation) / (seenFrames * ft) : 0;
    const double span = 360.0 / std::max(1, now.guards);
    const double lenLo = rules_.throwing.minDistance + 0.05, lenHi = rules_.throwing.maxDistance;
    std::normal_distribution<double> unit(0, 1);
    auto clampPull = [&](P2 pull) {
        const double l = length(pull);
        if (l <= 0) return P2{0, lenLo};
        return pull * (std::clamp(l, lenLo, lenHi) / l);
    };

    // The first guess, from the feel of earlier throws: an arc a little above the straight
    // line to the ring (higher over an obstacle in the way), its pull roughly right.
    P2 to = now.target - now.ball;
    double raise = 20;
    for (const ObstacleSight& o : now.obstacles)
        if (o.centre.y >= now.station.y + 0.05)
            for (int j = 1; j < 10; ++j)
                if (inside(o, now.ball + to * (j / 10.0), rules_.ballRadius)) {
                    raise = 40;
                    // Right below the ring there is no way over it: off the nearer wall.
                    if (inLine(o, now.ball, now.target) && now.wallX > 0) {
                        const double side = now.target.x >= 0 ? 1 : -1;
                        to.x = side * 2 * now.wallX - now.target.x - now.ball.x;
                        raise = 20;
                    }
                    j = 10;
                }
    const double dx = std::fabs(to.x), dy = to.y;
    double elevation = std::clamp(std::atan2(dy, dx) * kDeg + raise, 20.0, 85.0);
    const double g = std::fabs(rules_.gravity.y * rules_.ballGravityScale);
    const double c = std::cos(elevation / kDeg), drop = dx * std::tan(elevation / kDeg) - dy;
    double speed = drop > 1e-3 ? dx * std::sqrt(g / (2 * drop)) / c : length(to) * 3;
    speed *= 1 + hand.guessSlip * unit(rng);
    elevation += hand.guessSlip * 30 * unit(rng);
    const double toward = to.x >= 0 ? elevation : 180 - elevation;
    const double perPull = rules_.throwing.pushforce / std::max(1e-6, double(rules_.throwing.mass));
    P2 pull = clampPull(rotate({speed / perPull, 0}, toward));

    // Down with room on the glass for the longest pull that way.
    const P2 press = pressPoint(now, pull * (lenHi / length(pull)));
    // The pull is the finger's way on the glass: a camera still gliding carries the glass along.
    auto moveTo = [&](const Sight& at, P2 want) {
        const P2 glass = press + (at.camera - now.camera);
        const P2 finger = onGlass(at, glass - want);
        seat.move(finger);
        return glass - finger;
    };
    seat.press(press);
    seat.frames(1);
    pull = moveTo(now, pull);
    seat.frames(kLookFrames);

    int moved = 0, waited = 0;
    P2 lastTarget = now.target;
    P2 glide = {};  // the ring's speed, as the last looks showed it
    double at = 0;
    for (;;) {
        Sight s = seat.look();
        if (!s.dragging) {
            seat.release();  // the drag was cut short: the finger comes up
            return;
        }
        if (s.gliding) glide = (s.target - lastTarget) * (1.0 / (kLookFrames * ft));
        lastTarget = s.target;
        const P2 goal = s.target + glide * (hand.lead * at * rules_.dotsSpacing);
        const DotsReading r = read(s, goal, hand.bend);
        at = r.at;
        const bool fine = r.seen && !r.blocked && length(r.closest - goal) < kFine;
        const int budget = hand.looks + (s.gliding ? waited / kLookFrames : 0);
        if (!fine && r.seen && moved < budget) {
            // The dots move with the finger, the more the further along: the first dot's
            // distance from the ball for this pull tells how much.
            const double perDot = length(s.dots.front() - s.ball) / std::max(1e-6, length(pull));
            auto towards = [&](const DotsReading& seen, P2 aim) {
                const double sense = std::max(1.0, seen.at) * perDot;
                P2 fix = (aim - seen.closest) * ((1 + hand.correction * unit(rng)) / sense);
                if (seen.folds % 2) fix.x = -fix.x;  // past a wall, sideways is the other way
                if (length(fix) > 0.6) fix = fix * (0.6 / length(fix));
                return pull + fix;
            };
            if (r.blocked && !inLine(*r.blocker, s.ball, goal)) {
                // Over it: a higher arc, still at the ring.
                const P2 fix = towards(r, goal) - pull;
                pull = rotate(pull, pull.x > 0 ? kHigher : -kHigher) + fix;
            } else if (r.blocked && r.folds == 0 && s.wallX > 0) {
                // Right below the ring: off the nearer wall, the dots folding back to it.
                const double side = goal.x >= 0 ? 1 : -1;
                pull = towards(read(s, {side * 2 * s.wallX - goal.x, goal.y}, hand.bend),
                               {side * 2 * s.wallX - goal.x, goal.y});
            } else {
                pull = towards(r, goal);
            }
            pull = moveTo(s, clampPull(pull));
            seat.frames(kLookFrames);
            ++moved;
            continue;
        }

        // The open guard: let go when where the dots go in lies inside its arc, a ball's width
        // or so from its ends, allowing for some of its turn while the ball flies.
        P2 in = r.closest - goal;
        const double into =
            r.enters ? r.entryDeg : (length(in) > 1e-6 ? std::atan2(in.y, in.x) * kDeg : -90);
        const double gate = s.rotation + s.selectedGuard * span;
        const double turn = wrap180(into - gate - omega * hand.lead * r.at * rules_.dotsSpacing);
        const double inner = std::max(5.0, span / 2 - kEdge);
        double wait = 0;
        if (std::fabs(turn) > inner && std::fabs(omega) > 1) {
            // The gate turns on at omega: the entry comes inside that arc after this long.
            const double ahead = omega > 0 ? turn - inner : -turn - inner;
            wait = std::fmod(ahead + 720, 360) / std::fabs(omega) / ft;
        }
        if (s.gliding && wait > kLookFrames && waited + kLookFrames < hand.patience) {
            seat.frames(kLookFrames);  // the ring moves on: watch it and follow
            waited += kLookFrames;
            continue;
        }
        wait = std::min(wait, std::max(0.0, hand.patience - waited));
        seat.frames(std::max(0, static_cast<int>(std::lround(wait + hand.timingSlip * unit(rng)))));

        const double len = length(pull) * (1 + hand.lenSlip * unit(rng));
        pull = clampPull(rotate(pull, hand.dirSlip * unit(rng)) * (len / length(pull)));
        moveTo(s, pull);
        seat.release();
        return;
    }
}

}  // namespace ringshot::bot
