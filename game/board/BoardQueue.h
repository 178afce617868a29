#pragma once
// The runs waiting to be posted to the day's board, kept in the settings ("Board queue") so a
// post that cannot reach the server survives the game's end. A run leaves the queue only when
// the server has given a definite answer to it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Log;
class SettingsStore;
}  // namespace platform

struct BoardPost {
    std::string date;  // YYYY-MM-DD
    int32_t score = 0;
    std::string name;
    std::string replay;  // the run's replay, text form
    bool operator==(const BoardPost&) const = default;
};

class BoardQueue {
  public:
    static constexpr const char* KEY = "Board queue";
    static constexpr size_t kMaxPosts = 8;

    // Reads the kept queue; what does not read is dropped with a warning.
    void load(const platform::SettingsStore& settings, platform::Log& log);
    const std::vector<BoardPost>& posts() const { return posts_; }
    bool empty() const { return posts_.empty(); }
    // Adds a run unless the very same is waiting; false when it was already there.
    bool add(BoardPost post);
    // Drops the first waiting run that equals `post` (the one answered).
    void drop(const BoardPost& post);
    // Writes the queue to the store and saves it. Beyond kMaxPosts the oldest runs are
    // dropped, with a warning; beyond the store's text limit the oldest are kept only in memory.
    void store(platform::SettingsStore& settings, platform::Log& log);

    // The body of POST /v1/runs for a run of `player`.
    static std::string body(const BoardPost& post, std::string_view player);

  private:
    std::vector<BoardPost> posts_;
};

// A name the board takes: 1 to 16 characters after trimming, letters (with the Latin-1 and
// Latin Extended-A ones), digits, spaces and - _ . ! ? ' & + # @ ( ) * :. Trims `name`.
bool boardNameAllowed(std::string& name);
