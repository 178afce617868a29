// libFuzzer target: the bytes as a replay file, binary or text (what --replay-file reads and a
// shared link carries). The decoder must refuse or accept without a crash, a hang or an
// allocation sized by the input; what it accepts must write back as the very same bytes.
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
    if (platform::encodeReplay(back) != again) std::abort();
    // The binary form is written one way only.
    if (size >= 4 && std::string_view(reinterpret_cast<const char*>(data), 4) == "RSRP" &&
        (again.size() != size || !std::equal(again.begin(), again.end(), data)))
        std::abort();
    return 0;
}
