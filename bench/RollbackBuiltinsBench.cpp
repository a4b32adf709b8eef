// rollback_get_input through the builtin path on the twelve default inputs of
// a running two-player game: microseconds per call (goal: 2 us). And a
// variable written on an unmanaged instance with the managed-object rules on,
// beside the same writes with them off, timed alternately in one loop (goal:
// within 1.1 times). The input structs are the collector's: it runs untimed
// between batches of calls.
#include <benchmark/benchmark.h>

#include <chrono>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Room/World_Services.h"
#include "Lumbrix/FrameState.h"
#include "bench/support/BenchGame.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_State.h"

namespace {

// Calls between two collections: large enough to make the pauses rare, while the structs that pile
// up stay bounded.
constexpr int32_t kCollectEvery = 4096;
constexpr int32_t kWritesPerRound = 1000;

void EnterGame()
{
    // Both benchmarks call this, and the library may run each several times, but the game must be
    // started only once per process.
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    Bench_StartCrowdedGame("plain", 1);
    World_InstallServices();
}

void BM_GetInputDefaultList(benchmark::State& state)
{
    EnterGame();
    Rollback_DefineDefaultInputs();
    Rollback_SetUpInputBuffers(2);
    // The state is set by hand to look like a running sync test; no session is started here. The
    // default inputs and the buffers for two players are set up first.
    g_Rollback.running = true;
    g_Rollback.sessionType = SESSION_SYNC_TEST;
    int32_t id = -1;
    Function_Find("rollback_get_input", &id);
    RValue player;
    RValue_SetReal(&player, 1.0);
    RValue* argv[1] = {&player};
    int32_t calls = 0;
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        Builtin_Call(nullptr, nullptr, &result, 1, id, argv);
        RValue_Free(&result);
        if (++calls % kCollectEvery == 0) {
            state.PauseTiming();
            // Collects up to the highest generation and waits for the collector's thread before
            // the clock resumes, so that its work doesn't run on into the timed calls.
            GC_Collect(GC_GENERATIONS - 1);
            GC_WaitForThread();
            state.ResumeTiming();
        }
    }
    // Undone so that a later run, or the next benchmark, doesn't find a game marked as running.
    g_Rollback.running = false;
    Rollback_ResetInputs();
}
BENCHMARK(BM_GetInputDefaultList)->Unit(benchmark::kMicrosecond);

void BM_SetOnObjectRulesOnBesideOff(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    EnterGame();
    VXObjectBase* instance = Room_Current->activeHead;
    // The name is looked up once, outside the timing, so only the write by slot is measured.
    const int32_t id = Variable_FindOrAllocSlot(nullptr, "score");
    RValue value;
    RValue_SetReal(&value, 1.0);
    Clock::duration on{};
    Clock::duration off{};
    for (auto _ : state) {
        // Each pass times 1,000 writes with the rules on, then 1,000 with them off. Alternating
        // spreads slow drift in machine speed over both sums, and the batch makes the clock reads
        // small beside the writes. The flag is left off after each pass.
        Rollback_ManagedObjects = true;
        const auto start = Clock::now();
        for (int32_t i = 0; i < kWritesPerRound; ++i)
            benchmark::DoNotOptimize(Variable_SetOnObject(instance, id, ARRAY_INDEX_NO_INDEX, &value));
        const auto middle = Clock::now();
        Rollback_ManagedObjects = false;
        for (int32_t i = 0; i < kWritesPerRound; ++i)
            benchmark::DoNotOptimize(Variable_SetOnObject(instance, id, ARRAY_INDEX_NO_INDEX, &value));
        const auto end = Clock::now();
        on += middle - start;
        off += end - middle;
    }
    const double writes = double(state.iterations()) * kWritesPerRound;
    state.counters["on_ns"] = std::chrono::duration<double, std::nano>(on).count() / writes;
    state.counters["off_ns"] = std::chrono::duration<double, std::nano>(off).count() / writes;
    // The ratio is taken from the total times, not averaged over passes: 5.5 ms on against 5 ms
    // off gives 1.1.
    state.counters["ratio_goal_1.1"] = std::chrono::duration<double>(on).count() /
        std::chrono::duration<double>(off).count();
}
BENCHMARK(BM_SetOnObjectRulesOnBesideOff);

}  // namespace

BENCHMARK_MAIN();
