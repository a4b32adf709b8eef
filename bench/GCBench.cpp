// The collector under a steady load: 1M short-lived structs with a few
// members each, made 100 or 1000 per frame, while 10k stay live in an array
// held by the global object; the frame ends with the collector's step, as the
// runner's does. Reported: the total time, the pauses of the incremental
// marking steps (against the budget, the target frame time), and the pauses
// of the steps that finish a cycle (dispose, sweep, promotion, compaction) on
// their own. A step marks at least a minimum of work that grows with the
// objects made since the previous step before it looks at the clock, so the
// faster rate shows marking steps well above the budget.
//
// The wave game through WinMain: 1,000 moving, colliding instances all
// destroyed and made again every 500 steps for 10^5 steps, the game never
// calling gc_collect; printed at the end: its live objects and heap at steps
// 10^4 and 10^5 against step 2,000 (goal: live objects within a small bound
// of the instances, the heap within a few MB).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/LongGameRun.h"

namespace {

constexpr int kObjects = 1000000;
constexpr int kLive = 10000;

// The global object as start-up makes it: made while loading, remembered for good.
VXObjectBase* GlobalObject()
{
    static VXObjectBase* global = [] {
        g_GC.allocationGeneration = GC_LOAD_GENERATION;
        VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        g_GC.allocationGeneration = 0;
        GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], object);
        return object;
    }();
    return global;
}

RefDynamicArrayOfRValue* LiveArray()
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Resize(array, kLive);
    RValue value;
    value.arr = array;
    value.flags = 0;
    value.kind = VALUE_ARRAY;
    GlobalObject()->AddRValue("live", &value, 0);
    Array_Release(array);
    return array;
}

VXObjectBase* NewShortLived(int i)
{
    VXObjectBase* object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->AddReal("x", i, 0);
    object->AddReal("y", -i, 0);
    object->AddBool("alive", true, 0);
    return object;
}

void Store(RefDynamicArrayOfRValue* array, int32_t index, VXObjectBase* object)
{
    RValue value;
    value.obj = object;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    GCRootScope root(array);
    RValue_CopyIntoObject(&array->items[index], &value);
}

double Percentile(std::vector<int64_t>& pauses, double fraction)
{
    if (pauses.empty())
        return 0;
    std::sort(pauses.begin(), pauses.end());
    return double(pauses[size_t(double(pauses.size() - 1) * fraction)]);
}

double Mean(const std::vector<int64_t>& pauses)
{
    int64_t sum = 0;
    for (int64_t pause : pauses)
        sum += pause;
    return pauses.empty() ? 0 : double(sum) / double(pauses.size());
}

void BM_ShortLivedStructs(benchmark::State& state)
{
    const int objectsPerFrame = int(state.range(0));
    MemoryManager_Init();
    GC_StartThread();
    RefDynamicArrayOfRValue* live = LiveArray();
    std::vector<int64_t> markPauses;
    std::vector<int64_t> finishPauses;
    int collectedByGeneration[GC_GENERATIONS] = {};
    int waitingSteps = 0;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            Store(live, i % kLive, NewShortLived(i));
            if ((i + 1) % objectsPerFrame != 0)
                continue;
            const bool continuing = g_GC.cycleInProgress;
            const uint32_t position = g_GC.grayPosition;
            const int64_t start = Timing_Microseconds();
            GC_Collect(-1);
            const int64_t pause = Timing_Microseconds() - start;
            if (g_GC.cycleFinished) {
                finishPauses.push_back(pause);
                ++collectedByGeneration[g_GC.lastCollected];
            } else if (!g_GC.cycleInProgress) {
                continue;
            } else if (continuing && g_GC.grayPosition == position) {
                // Marked out, waiting for the collector thread's previous batch.
                ++waitingSteps;
            } else {
                markPauses.push_back(pause);
            }
        }
    }
    GC_Shutdown();
    GC_StopThread();
    state.counters["budget_us"] = double(GC_GetTargetFrameTime());
    state.counters["mark_steps"] = double(markPauses.size());
    state.counters["mark_mean_us"] = Mean(markPauses);
    state.counters["mark_p50_us"] = Percentile(markPauses, 0.5);
    state.counters["mark_p99_us"] = Percentile(markPauses, 0.99);
    state.counters["mark_max_us"] = Percentile(markPauses, 1.0);
    state.counters["waiting_steps"] = waitingSteps;
    state.counters["finish_steps"] = double(finishPauses.size());
    state.counters["finish_mean_us"] = Mean(finishPauses);
    state.counters["finish_p50_us"] = Percentile(finishPauses, 0.5);
    state.counters["finish_p99_us"] = Percentile(finishPauses, 0.99);
    state.counters["finish_max_us"] = Percentile(finishPauses, 1.0);
    for (int g = 0; g < GC_GENERATIONS; ++g)
        state.counters["cycles_gen" + std::to_string(g)] = collectedByGeneration[g];
    state.counters["live_objects"] = g_GC.table.liveCount;
}
BENCHMARK(BM_ShortLivedStructs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int32_t kWaveGameSteps = 100000;
constexpr int32_t kWaveGameSteady = 2000;
constexpr int32_t kWaveGameMarks[] = {10000, kWaveGameSteps};
std::vector<LongGameStats> g_WaveGame;

void BM_WaveGame(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string output = Bench_RunLongGame(LongGameData(),
                                                     {LongGame_Set(kLongSteps, kWaveGameSteps),
                                                      LongGame_Set(kLongWave, 1000), LongGame_Set(kLongWavePeriod, 500),
                                                      LongGame_Set(kLongReport, 1000)});
        g_WaveGame = LongGame_Stats(output);
    }
    if (!LongGame_AtStep(g_WaveGame, kWaveGameSteady) || !LongGame_AtStep(g_WaveGame, kWaveGameSteps))
        state.SkipWithError("the wave game did not run to its end");
}
BENCHMARK(BM_WaveGame)->Unit(benchmark::kSecond)->Iterations(1);

void PrintWaveGame()
{
    const LongGameStats* steady = LongGame_AtStep(g_WaveGame, kWaveGameSteady);
    if (!steady)
        return;
    printf("wave game at step %d: %lld live objects, %d instances, heap %.1f MB\n", kWaveGameSteady, steady->live,
           steady->instances, double(steady->heap) / 1048576.0);
    for (const int32_t step : kWaveGameMarks) {
        if (const LongGameStats* at = LongGame_AtStep(g_WaveGame, step))
            printf("wave game at step %d: %lld live objects (%.1f times the %d instances), heap %+.1f MB against "
                   "step %d\n",
                   step, at->live, double(at->live) / double(at->instances), at->instances,
                   double(at->heap - steady->heap) / 1048576.0, kWaveGameSteady);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    PrintWaveGame();
    return 0;
}
