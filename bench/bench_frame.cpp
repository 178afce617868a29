// The cost of one headless frame of steady play, and the heap allocations it makes.
//
//   build/bench/ringshot_bench            (or --benchmark_filter=Aiming)
//
// Each benchmark reports time per frame and the `allocs/frame` counter; the `Recorded` ones
// keep the run as a replay meanwhile, as every front end does, and `WithBoard` has the day's
// board shown, its network asked after every frame with nothing in flight.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/board/DailyBoard.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "platform/alloc/allocation_counter.h"
#include "platform/camera.h"
#include "platform/headless.h"
#include "platform/http.h"
#include "platform/physics.h"
#include "platform/replay.h"
#include "scene/GameScene.h"
#include "testkit/moves.h"

namespace {

struct Game {
    platform::HeadlessRuntime runtime{[] {
        platform::HeadlessRuntime::Options o;
        o.seed = 1;
        return o;
    }()};
    ringshot::GameScene scene;
    platform::ReplayRecorder recorder;
    platform::LoopbackHttp net;
    bool board = false;

    // With `record`, the run is kept as a replay as every front end keeps it.
    explicit Game(bool record = false, bool withBoard = false) : board(withBoard) {
        if (record) recorder.attach(runtime.engine(), &runtime.ads());
        if (board) runtime.settings().setString("Board address", "http://board.test");
        nlohmann::json data, animations;
        platform::DataIssues issues;
        ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues);
        scene = ringshot::buildGameScene(runtime.engine(), data, animations, issues);
        if (!issues.ok()) std::abort();
        if (board) scene.board->http = &net;
        // The opening title, the ball's fall onto the start station and its glide.
        runtime.runSeconds(4);
    }
    platform::Vec2 screen(platform::Vec2 world) {
        return runtime.engine().mainCamera()->worldToScreenPoint({world.x, world.y, 0});
    }
    platform::Vec2 station() { return scene.levelDesigner->station->position(); }
    // One frame as a front end runs it.
    void frame() {
        runtime.frame();
        if (board) net.pump();
    }
};

void report(benchmark::State& state, uint64_t allocs, uint64_t frames) {
    state.counters["allocs/frame"] =
        benchmark::Counter(frames ? static_cast<double>(allocs) / frames : 0);
}

// Pointer held and moving: the ball pulled back, the dots and the circle following.
void aiming(benchmark::State& state, bool record, bool board = false) {
    Game g(record, board);
    platform::Vec2 s = g.station();
    g.runtime.pointerDown(g.screen(s));
    g.runtime.frame();
    uint64_t frames = 0, allocs = 0;
    testkit::Sway sway;
    auto aim = [&] { g.runtime.pointerMove(g.screen(sway.next(s))); };
    for (int i = 0; i < 120; ++i) {  // warm-up: buffers reach their steady sizes
        aim();
        g.runtime.frame();
    }
    for (auto _ : state) {
        aim();
        uint64_t before = platform::heapAllocationCount();
        g.frame();
        allocs += platform::heapAllocationCount() - before;
        ++frames;
    }
    report(state, allocs, frames);
}
void Aiming(benchmark::State& state) { aiming(state, false); }
void AimingRecorded(benchmark::State& state) { aiming(state, true); }
void AimingRecordedWithBoard(benchmark::State& state) { aiming(state, true, true); }
BENCHMARK(Aiming);
BENCHMARK(AimingRecorded);
BENCHMARK(AimingRecordedWithBoard);

// The ball in flight: launched hard upward so it flies for many frames, then re-thrown.
void flying(benchmark::State& state, bool record) {
    Game g(record);
    uint64_t frames = 0, allocs = 0;
    auto launch = [&] {
        platform::Vec2 s = g.station();
        g.runtime.pointerDown(g.screen(s));
        g.runtime.frame();
        g.runtime.pointerMove(g.screen(s + testkit::kLaunchPull));
        g.runtime.frame();
        g.runtime.pointerUp();
        g.runtime.frame();
    };
    launch();  // warm-up: one whole throw, so buffers reach their steady sizes
    g.runtime.runSeconds(4);
    launch();
    int inFlight = 0;
    for (auto _ : state) {
        if (++inFlight > 60) {
            state.PauseTiming();
            g.runtime.runSeconds(4);  // lands or falls and is put back
            launch();
            inFlight = 0;
            state.ResumeTiming();
        }
        uint64_t before = platform::heapAllocationCount();
        g.runtime.frame();
        allocs += platform::heapAllocationCount() - before;
        ++frames;
    }
    report(state, allocs, frames);
}
void Flying(benchmark::State& state) { flying(state, false); }
void FlyingRecorded(benchmark::State& state) { flying(state, true); }
BENCHMARK(Flying);
BENCHMARK(FlyingRecorded);

}  // namespace

BENCHMARK_MAIN();
