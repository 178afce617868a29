// libFuzzer target: the bytes as a replay file, binary or text (what --replay-file reads and a
// shared link carries). The decoder must refuse or accept without a crash, a hang or an
// allocation sized by the input; what it accepts must write back to a replay that reads the same.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    platform::Replay replay;
    std::string error;
    if (!platform::decodeReplayAny(bytes, replay, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::vector<uint8_t> again = platform::encodeReplay(replay);
    platform::Replay back;
    if (!platform::decodeReplay(again, back, error)) std::abort();
    // Written again, it reads back as the same replay. (Not as the same bytes: an older version
    // is written as the current one, and the encoder picks its own grid and period.)
    if (platform::encodeReplay(back) != again) std::abort();
    return 0;
}
