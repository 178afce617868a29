// Fuzzes the headless command stream: the bytes are standard input to the very loop
// `--headless` runs (line reading, commands, numbers, the game behind them), on the shipped data
// with a fixed seed and the recorder's trace on. A run ends after kMaxFrames frames of game
// time, so an input of long `run`s still finishes within a fraction of a second.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

#include "scene/headless/HeadlessCli.h"

namespace {

constexpr uint64_t kMaxFrames = 10 * 60;  // 10 s of game time

// Output is made and dropped: formatting the state and the trace is part of what is tested.
struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    Discard sink;
    std::ostream out(&sink), err(&sink);
    ringshot::HeadlessOptions o;
    o.seed = 1;
    o.trace = true;
    o.maxFrames = kMaxFrames;
    o.languages = {"en"};
    const int status = ringshot::runHeadless(o, in, out, err);
    // 0 at the end of the run, 2 for input that is not lines of commands; nothing else.
    if (status != 0 && status != 2) __builtin_trap();
    return 0;
}
