#pragma once
// A player who aims by the dots: the finger goes down on the ball and moves, a few times, while
// the player watches the row of dots the game draws; it stops when the dots run through the
// ring, and lets go when the open guard comes round to where they go in. Past the last dot the
// player guesses how the flight goes on, and guesses the bend short; the hand slips at the
// release like anyone's.

#include <random>
#include <vector>

#include "workbench/Seat.h"

namespace ringshot::bot {

// How well a player aims by the dots; every figure is a judgement, not a measurement.
struct DotsHand {
    int looks = 5;             // moves of the finger while watching the dots
    double bend = 0.5;         // the share of the dots' bend carried on past the last dot
    double lead = 0;           // the share of the ring's turn and glide in flight allowed for
    double dirSlip = 3;        // degrees (standard deviation) at the release
    double lenSlip = 0.06;     // of the pull's length
    double timingSlip = 3;     // frames
    double patience = 180;     // frames a player waits for the open guard before letting go
    double correction = 0.25;  // how far a correction of the finger misses (fraction)
    double guessSlip = 0.15;   // the first guess's error in speed (fraction; x 30 degrees)

    // 0: the novice; towards 1 the reading and the hand approach a perfect one.
    static DotsHand at(double level);
};

// What a player makes of the dots on screen for a goal (the ring's centre).
struct DotsReading {
    bool seen = false;     // there are dots to read
    P2 closest;            // the point of the flight, seen or guessed, nearest the goal
    double at = 0;         // when it gets there, in dots from the ball (1: the first dot)
    bool past = false;     // that point lies past the last dot: guessed
    int folds = 0;         // the times the flight turns back at a wall before it
    bool enters = false;   // it comes inside the guards' circle
    double entryDeg = 0;   // where it crosses the guards' circle, seen from the goal
    bool blocked = false;  // it runs into an obstacle on the way
    const ObstacleSight* blocker = nullptr;  // the first it runs into (in the sight read)
};

class DotsAim {
  public:
    explicit DotsAim(const Rules& rules);

    // Reads the dots of `s` for the ring at `goal`, carrying on past the last one with
    // `bend` of the bend they show.
    DotsReading read(const Sight& s, P2 goal, double bend);

    // Presses, aims by the dots, and releases. `watch`: the looks before the press, a frame
    // apart, the newest last (the guards' turning speed and the glide's).
    void throwAt(Seat& seat, const std::vector<Sight>& watch, const DotsHand& hand,
                 std::mt19937_64& rng);

  private:
    Rules rules_;
    std::vector<P2> path_;  // the dots and the guess past them
};

}  // namespace ringshot::bot
