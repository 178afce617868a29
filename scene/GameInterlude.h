#pragma once
// What a front end plays in place of the game for a while: a run watched again (its own
// engine), or the board's list or name entry over the game, which then waits. The player's
// input goes to whichever is up; the board's network answers are handed over here too, as the
// game is not stepped meanwhile.

#include <functional>
#include <string>

#include "platform/interlude.h"

class DailyBoard;

namespace platform {
class Engine;
class HttpClient;
}  // namespace platform

namespace ringshot {

class Watch;

class GameInterlude : public platform::Interlude {
  public:
    GameInterlude(Watch& watch, platform::Engine& live) : watch_(watch), live_(live) {}
    // With the board: its network, and what plays a run its list asked for (its replay text).
    void setBoard(DailyBoard* board, platform::HttpClient* http,
                  std::function<void(std::string)> watchRun) {
        board_ = board;
        http_ = http;
        watchRun_ = std::move(watchRun);
    }
    // Called with a playback's end asked, before it is left (the page's own steps there).
    std::function<void()> onLeave;

    platform::Engine* engine() override;
    void frame() override;
    void press(platform::Vec2 at) override;
    void release(platform::Vec2 at) override;
    void back() override;
    // After a frame of the live game: a run the list asked for starts now.
    void afterLiveFrame();

  private:
    Watch& watch_;
    platform::Engine& live_;
    DailyBoard* board_ = nullptr;
    platform::HttpClient* http_ = nullptr;
    std::function<void(std::string)> watchRun_;
};

}  // namespace ringshot
