// Checking a replay without a screen (`--replay-file FILE --verify`): a long run of the strong
// bot, played back from its replay. Reports the frames played a second and how many times
// faster than the run was played (`x real time`); the scene's building is included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/replay.h"
#include "scene/headless/ReplayCli.h"
#include "workbench/Bot.h"

namespace {

// The strong bot's first run of a few minutes.
const platform::Replay& longRun() {
    static const platform::Replay replay = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("ringshot-bench-" + std::to_string(::getpid()) + ".rsr"))
                                     .string();
        platform::Replay r;
        for (uint64_t seed = 1; seed < 20; ++seed) {
            ringshot::bot::RunOptions o;
            ringshot::bot::parseSkill("strong", o.skill);
            o.seat.seed = seed;
            o.maxThrows = 120;
            o.replayFile = file;
            ringshot::bot::playRun(o);
            std::string why;
            if (!ringshot::readReplayFile(file, r, why)) std::abort();
            if (r.ticks() >= uint64_t(150) * platform::kTicksPerSecond) break;
        }
        std::filesystem::remove(file);
        return r;
    }();
    return replay;
}

void VerifyReplay(benchmark::State& state) {
    const platform::Replay& r = longRun();
    for (auto _ : state) {
        ringshot::ReplayResult result;
        std::string why;
        if (!ringshot::playReplay(r, {}, result, why) || !result.asRecorded) {
            state.SkipWithError("the replay did not end as recorded");
            return;
        }
    }
    const double seconds = double(r.ticks()) / platform::kTicksPerSecond;
    state.counters["frames/s"] = benchmark::Counter(double(r.frameCount()) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
    state.counters["x real time"] =
        benchmark::Counter(seconds * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["run s"] = seconds;
}
BENCHMARK(VerifyReplay)->Unit(benchmark::kMillisecond);

}  // namespace
