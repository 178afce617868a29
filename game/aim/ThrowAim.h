#pragma once
// A throw worked backwards: the pull that sends the ball from its ring through the open guard
// of a ring that stands still. The start screen's hint shows it to a new player.

#include <optional>

#include "game/aim/Throw.h"
#include "platform/math.h"

struct ThrowAim {
    platform::Vec2 station;     // the centre of the ring the ball rests in
    platform::Vec2 target;      // the centre of the ring to score in
    float gateDegrees = 0;      // the open guard's middle, world degrees
    float gateHalfDegrees = 0;  // half the open guard's arc
    float guardRadius = 0;      // the guards' outer edge
    float ballRadius = 0;
    float wallX = 0;  // the side walls' faces stand at -wallX and +wallX
    platform::Vec2 gravity{0, -9.81f};
    ThrowModel model;  // the pull, its impulse and the ball's mass
    // Where a finger can let go (the screen, in world units): pulls released outside it are
    // taken only when no other gets through.
    platform::Vec2 reachMin{-1e9f, -1e9f}, reachMax{1e9f, 1e9f};
};

struct ThrowSolution {
    platform::Vec2 pull;      // press point minus release point
    platform::Vec2 start;     // where the pulled-back ball leaves from
    platform::Vec2 velocity;  // its launch velocity
};

// Of the pulls pressed at the station whose flight goes in through the open guard, the one
// crossing the guards' circle nearest that guard's middle, released within reach if any is;
// nothing when no pull gets through.
std::optional<ThrowSolution> AimThroughGate(const ThrowAim& aim);
