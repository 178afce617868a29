#pragma once
// A replay played back the way every build compares it: its end, the state at every level's
// start, and what the run went through on the way (glides, barriers, wall bounces, continues,
// pauses resumed, restarts from the pause menu), as one line of JSON. The native build, the
// WebAssembly build under Node and the page each print these lines; any two must agree.

#include <nlohmann/json.hpp>
#include <string>

#include "platform/replay.h"
#include "scene/headless/HeadlessCli.h"

namespace ringshot {

// The playback's outcome:
//   {"score", "level", "endHash", "frames", "seconds" (of play), "asRecorded",
//    "levels": [{"frame", "level", "hash"}, ...] (each level's start),
//    "features": {"glides", "barriers", "wallBounces", "barrierBounces", "continues", "pauses",
//                 "restarts", "daily"}}
// or {"error": why} when it cannot be played here (other data, data that does not load).
nlohmann::json checkReplay(const platform::Replay& replay, const HeadlessOptions& base = {});
// Either form's text or bytes first decoded; {"error": why} when they are not a replay.
nlohmann::json checkReplayText(std::string_view text, const HeadlessOptions& base = {});

// Empty when two outcomes agree on the score, the level, the frames and every hash; else where
// they first part, as "level 7 (its start at frame 2210): hash a... here, b... there".
std::string compareOutcomes(const nlohmann::json& here, const nlohmann::json& there);

}  // namespace ringshot
