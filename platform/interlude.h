#pragma once
// Something played in place of the game for a while (a replay watched): while it has an
// engine, the front end lets it step that engine, draws it, and gives it the player's input;
// the game's own engine waits, not stepped.

#include "platform/math.h"

namespace platform {

class Engine;

class Interlude {
  public:
    virtual ~Interlude() = default;
    virtual Engine* engine() = 0;  // null: none now
    virtual void frame() = 0;      // one displayed frame
    // In the interlude engine's screen pixels ((0, 0) lower-left).
    virtual void press(Vec2 at) = 0;
    virtual void release(Vec2 at) = 0;
    virtual void back() = 0;
};

}  // namespace platform
