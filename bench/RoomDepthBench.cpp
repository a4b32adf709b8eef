// A room of 100,000 instances made through instance_create_depth's core, at
// one depth or over seven depths in turn, then ended as a room change ends
// it. Milliseconds for the whole, with the creation and the end apart.
// Goal: seven depths within 3 times one depth.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Files/Code/GC/GC.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room_Run.h"
#include "bench/support/BenchGame.h"

namespace {

constexpr int32_t kInstances = 100000;

using Clock = std::chrono::steady_clock;

// A game of one object and one empty room, entered once.
void EnterGame()
{
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    lxdata::ObjectDesc object;
    object.name = "crowd";
    static GameLinkRecord link{};
    Bench_StartGame(Bench_GameData({object}, {Bench_GridRoom("empty", 0, 1, 0, 0)}, 100000), &link);
}

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_CreateAndEndRoom(benchmark::State& state)
{
    EnterGame();
    const auto depths = int32_t(state.range(0));
    double create = 0, end = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int32_t i = 0; i < kInstances; ++i)
            Command_CreateInstanceDepth(0, float(i % 640), float(i / 640), (i % depths) * 10, nullptr, nullptr);
        const Clock::time_point made = Clock::now();
        Run_EndRoom(false);
        const Clock::time_point ended = Clock::now();
        create += Milliseconds(start, made);
        end += Milliseconds(made, ended);
        // The collector frees what the end dropped, and the room starts again.
        state.PauseTiming();
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        Run_StartRoom(0, false);
        state.ResumeTiming();
    }
    state.counters["create_ms"] = create / double(state.iterations());
    state.counters["end_ms"] = end / double(state.iterations());
}
BENCHMARK(BM_CreateAndEndRoom)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
