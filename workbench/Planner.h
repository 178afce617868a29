#pragma once
// Chooses a throw: the pull, and the frame to let go in. A quick sketch of every pull on a
// grid (gravity, the walls, the barrier, the ring's guards) finds the ones that go in through
// the open guard; the best few are flown in the scratch physics world before one is taken.

#include <vector>

#include "workbench/Flight.h"
#include "workbench/Sight.h"

namespace ringshot::bot {

struct Plan {
    bool found = false;  // flown ahead: it scores without touching a guard
    P2 pull;             // the launch direction times the pull's length (world units)
    int wait = 0;        // frames to wait before the press
};

class Planner {
  public:
    // `dragFrames`: the frames the finger takes to pull (the release comes one frame later).
    Planner(const Rules& rules, int dragFrames);

    // What the last frames showed, one frame apart, the newest last. A pulsing barrier is
    // taken at the largest size seen on this level.
    void look(const std::vector<Sight>& watch, double barrierWidth = 0, double barrierHeight = 0);

    // The best throw released at least `minWait` and at most `maxWait` frames from now.
    Plan choose(int minWait, int maxWait);
    // The throw flown ahead, released after waiting `wait` frames.
    Outcome fly(P2 pull, int wait);

    // The frame (from now) in which a press after `wait` frames releases.
    int releaseFrame(int wait) const { return wait + dragFrames_ + 2; }
    P2 startOf(P2 pull) const;
    P2 velocityOf(P2 pull) const;

  private:
    struct Candidate {
        P2 pull;
        int wait = 0;
        double margin = -1e9;
        double value = -1e9;
    };
    // Sketches the flight of one pull; returns the candidate for the best release frame.
    Candidate sketch(P2 pull, int minWait, int maxWait);
    void fitGlide(const std::vector<Sight>& watch);

    Rules rules_;
    int dragFrames_;
    Scenery scenery_;
    FlightModel model_;
    double halfWindow_ = 0;  // degrees either side of the gate's centre the ball may pass
    double spanDeg_ = 0;
    P2 glideA_, glideB_;
    std::vector<P2> path_;
};

}  // namespace ringshot::bot
