#pragma once
// Replays as files, played back without a screen: `--record FILE`, `--replay-file FILE
// --verify` (docs/replay.md).

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/replay.h"
#include "scene/headless/HeadlessCli.h"

namespace ringshot {

class HeadlessSession;

// The binary form, or the text form when the name ends in ".txt".
bool writeReplayFile(const std::string& path, const platform::Replay& replay, std::string& error);
// Either form; a regular file of at most what a replay's text can take.
bool readReplayFile(const std::string& path, platform::Replay& replay, std::string& error);

// The options a replay's run is played with: its header over `base` (whose data file stays).
HeadlessOptions replayOptions(const platform::Replay& replay, const HeadlessOptions& base);

struct ReplayResult {
    platform::Replay replayed;  // what the playback recorded again
    bool asRecorded = false;    // it ended with the recorded score, level and hashes
    int32_t endDay = -1;        // the day whose run the game was in at its end, or -1
};
// Told of a replay's playback: once before its first frame, then after every frame.
class ReplayWatch {
  public:
    virtual ~ReplayWatch() = default;
    virtual void start(HeadlessSession&) {}
    virtual void frame(HeadlessSession&) {}
};

// Plays `replay` without a screen. False (status 2, `error` says why) when its data cannot be
// loaded or is not the data it was recorded on. `data` and `animations`, when given, are the
// base's data already loaded and merged: many replays played from one load.
bool playReplay(const platform::Replay& replay, const HeadlessOptions& base, ReplayResult& result,
                std::string& error, ReplayWatch* watch = nullptr,
                const nlohmann::json* data = nullptr, const nlohmann::json* animations = nullptr);

// --replay-file FILE --verify: prints the outcome as JSON. 0 when the run ends as recorded, 1
// when it ends otherwise, 2 when the file cannot be read or its data is not this data.
int runReplayFile(const HeadlessOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ringshot
