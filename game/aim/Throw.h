#pragma once
// What a pull does: how far the ball is drawn back, the impulse it is launched with and the
// velocity that gives it, and the way back from a wanted velocity to the pull. The game's drag,
// the start screen's hint, the bot and the test players all throw through this.

#include "platform/math.h"

struct ThrowLaunch {
    platform::Vec2 direction;  // unit vector of the pull (zero for no pull)
    float distance = 0;        // the pull's length, clamped to maxDistance
    platform::Vec2 impulse;    // applied to the ball at the release
    platform::Vec2 velocity;   // what the impulse gives a ball of that mass
    platform::Vec2 pullBack;   // how far the ball sits behind its station's centre
};

struct ThrowModel {
    float pushforce = 0;    // launch impulse per unit of pull
    float ratio = 0;        // how far the ball is pulled back, per unit of pull
    float minDistance = 0;  // a pull must be longer than this to launch
    float maxDistance = 0;  // pulls are clamped to this
    float mass = 1;         // the ball's

    // `pull`: the press point minus the pointer (the launch direction times its length).
    ThrowLaunch launch(platform::Vec2 pull) const;
    // A release at this pull length launches; shorter ones glide back.
    bool launches(float distance) const { return distance > minDistance; }
    // The dots' and the drag circle's opacity at this (clamped) pull length.
    float opacity(float distance) const;
    // Where the ball leaves from when released at `pull` from `station`.
    platform::Vec2 startOf(platform::Vec2 station, platform::Vec2 pull) const {
        return station - launch(pull).pullBack;
    }
    // The pull whose launch has this velocity (no clamping: check its length against
    // maxDistance).
    platform::Vec2 pullFor(platform::Vec2 velocity) const { return velocity * (mass / pushforce); }
};
