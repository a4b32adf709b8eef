// Time sources made and read through the builtin table as a game's code does,
// at 2,000 and 20,000 sources; each figure at 20,000 within 15 times its
// figure at 2,000 (the work per source stays flat, siblings or not):
// - one step's time-source group with that many waiting call_laters;
// - one step with that many started sources under the game source;
// - time_source_get_time_remaining of each of them, once;
// - that many one-frame call_laters, all due in one step;
// - call_cancel of each of that many waiting call_laters, oldest first;
// - making that many started sources under the game source.
// The main prints each pair's fastest runs and their ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Function/Time/Time_Register.h"
#include "Files/Run/TimeSources.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"

namespace {

// Passed as the unit argument of call_later and time_source_create. With it a period counts in
// frames, so a period of 1 falls due in the next step.
constexpr double kFramesUnit = 1;
// A period in frames that no run comes near, so these sources stay waiting however many steps are
// timed.
constexpr double kNeverDue = 1e9;
constexpr int64_t kSmall = 2000;
constexpr int64_t kLarge = 20000;
// The large size is 10 times the small one, so a flat cost per source gives a ratio near 10, while
// a cost growing with the square of the count would give about 100.
constexpr double kGoal = 15.0;

// Callbacks made since BM_StepDueCallLaters last set it to 0.
int64_t g_Calls = 0;

RValue& CountCall(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    ++g_Calls;
    return result;
}

// The builtins and the callback method, once a process.
struct TimeWorld {
    RValue method;
    int32_t callLater = -1, callCancel = -1, create = -1, start = -1, remaining = -1;

    // Order matters: the memory manager comes first, and the ids can be found only once
    // InitTimeFunctions has run. The global object is made and remembered in the load generation,
    // then the allocation generation returns to 0 for what the benchmarks create.
    TimeWorld()
    {
        MemoryManager_Init();
        g_GC.allocationGeneration = GC_LOAD_GENERATION;
        GCGen_Remember(&g_GC.generations[GC_LOAD_GENERATION], Variable_CreateGlobalObject(0));
        g_GC.allocationGeneration = 0;
        InitTimeFunctions();
        Function_Find("call_later", &callLater);
        Function_Find("call_cancel", &callCancel);
        Function_Find("time_source_create", &create);
        Function_Find("time_source_start", &start);
        Function_Find("time_source_get_time_remaining", &remaining);
        RValue_SetUndefined(&method);
        RValue_NewMethod(&method, CountCall, nullptr);
        // The collections between benchmarks keep it.
        GC_AddRoot(method.obj);
    }
};

// Built on the first call, so a process that runs no benchmark sets nothing up. Later calls share
// the same ids and method.
TimeWorld& World()
{
    static TimeWorld world;
    return world;
}

RValue Real(double value)
{
    RValue v;
    RValue_SetReal(&v, value);
    return v;
}

// Calls a builtin by id with no self or other. The arguments are copied because an initializer
// list's elements are const, and their addresses are taken only once the vector is full, as growth
// would move them.
double Call(int32_t id, std::initializer_list<RValue> args)
{
    std::vector<RValue> values(args);
    std::vector<RValue*> pointers;
    for (RValue& value : values)
        pointers.push_back(&value);
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_Call(nullptr, nullptr, &result, int32_t(pointers.size()), id, pointers.data());
    // Read before the result is freed; a result that is not a real comes back as -1.
    const double number = result.kind == VALUE_REAL ? result.real : -1.0;
    RValue_Free(&result);
    return number;
}

// The ids come back in the order made, which lets BM_CallCancelEach cancel the oldest first.
std::vector<int32_t> CallLaters(int64_t count, double period, bool loop)
{
    TimeWorld& world = World();
    std::vector<int32_t> ids;
    for (int64_t i = 0; i < count; ++i)
        ids.push_back(int32_t(Call(world.callLater, {Real(period), Real(kFramesUnit), world.method, Real(loop)})));
    return ids;
}

// Creating does not start a source, so each one takes two builtin calls, and BM_MakeGameSources
// times both. The first argument, 1, names the game source as parent.
std::vector<int32_t> GameSources(int64_t count)
{
    TimeWorld& world = World();
    std::vector<int32_t> ids;
    for (int64_t i = 0; i < count; ++i) {
        const auto id = int32_t(Call(world.create, {Real(1), Real(kNeverDue), Real(kFramesUnit), world.method}));
        Call(world.start, {Real(id)});
        ids.push_back(id);
    }
    return ids;
}

// The fastest timed run of each benchmark and size.
std::map<std::string, std::map<int64_t, double>> g_Best;

void Keep(const char* name, int64_t count, double seconds)
{
    // A new entry starts at 0, which stands for no time yet. Times of 5, 3 and 4 ms leave 3 ms.
    double& best = g_Best[name][count];
    if (best == 0 || seconds < best)
        best = seconds;
}

void Finish(benchmark::State& state)
{
    // Sources go before the collection, so it can take what only they held and the next benchmark
    // starts with none.
    TimeSource_FreeAll();
    GC_Collect(GC_LOAD_GENERATION);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_StepWaitingCallLaters(benchmark::State& state)
{
    // Made once, outside the loop: none falls due, so each pass steps the same number.
    CallLaters(state.range(0), kNeverDue, false);
    for (auto _ : state) {
        const double start = Bench_Now();
        HandleTimeSources();
        Keep("step with waiting call_laters", state.range(0), Bench_Now() - start);
    }
    Finish(state);
}
// main looks up exactly these two sizes, so a benchmark needs both to get a ratio.
BENCHMARK(BM_StepWaitingCallLaters)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_StepGameSources(benchmark::State& state)
{
    GameSources(state.range(0));
    for (auto _ : state) {
        const double start = Bench_Now();
        HandleTimeSources();
        Keep("step with game-root sources", state.range(0), Bench_Now() - start);
    }
    Finish(state);
}
BENCHMARK(BM_StepGameSources)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_TimeRemainingOfEach(benchmark::State& state)
{
    const std::vector<int32_t> ids = GameSources(state.range(0));
    const int32_t remaining = World().remaining;
    for (auto _ : state) {
        const double start = Bench_Now();
        for (const int32_t id : ids)
            benchmark::DoNotOptimize(Call(remaining, {Real(id)}));
        Keep("time_source_get_time_remaining of each", state.range(0), Bench_Now() - start);
    }
    Finish(state);
}
BENCHMARK(BM_TimeRemainingOfEach)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_StepDueCallLaters(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // These fire once and are used up by the step, so each pass makes a fresh set with the
        // timing paused.
        CallLaters(state.range(0), 1, false);
        g_Calls = 0;
        state.ResumeTiming();
        const double start = Bench_Now();
        HandleTimeSources();
        Keep("step with due call_laters", state.range(0), Bench_Now() - start);
        // At 2,000 sources exactly 2,000 calls must be counted and no source may remain; a missed,
        // repeated or lingering one fails the run.
        if (g_Calls != state.range(0) || TimeSource_Count() != 0)
            state.SkipWithError("a due callback was not made once");
    }
    Finish(state);
}
BENCHMARK(BM_StepDueCallLaters)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_CallCancelEach(benchmark::State& state)
{
    const int32_t cancel = World().callCancel;
    for (auto _ : state) {
        state.PauseTiming();
        // Cancelling uses the set up, so it is made anew for each pass, outside both clocks.
        const std::vector<int32_t> ids = CallLaters(state.range(0), kNeverDue, true);
        state.ResumeTiming();
        const double start = Bench_Now();
        for (const int32_t id : ids)
            Call(cancel, {Real(id)});
        Keep("call_cancel of each", state.range(0), Bench_Now() - start);
    }
    Finish(state);
}
BENCHMARK(BM_CallCancelEach)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_MakeGameSources(benchmark::State& state)
{
    for (auto _ : state) {
        const double start = Bench_Now();
        GameSources(state.range(0));
        Keep("making started game-root sources", state.range(0), Bench_Now() - start);
        state.PauseTiming();
        // Without this each pass would add to the sources of the one before, and the size timed
        // would no longer be the one named.
        TimeSource_FreeAll();
        state.ResumeTiming();
    }
    Finish(state);
}
BENCHMARK(BM_MakeGameSources)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    for (const auto& [name, sizes] : g_Best) {
        const auto small = sizes.find(kSmall);
        const auto large = sizes.find(kLarge);
        // A filter may have run only one size; the zero check protects the division below.
        if (small == sizes.end() || large == sizes.end() || small->second <= 0)
            continue;
        // 0.2 ms against 2.4 ms gives 12.0 and prints ok; 3.2 ms gives 16.0 and prints MISSED. A
        // missed goal leaves the exit code at 0.
        const double ratio = large->second / small->second;
        printf("%s: %lld %.3f ms, %lld %.3f ms: ratio %.1f (goal <= %.0f) %s\n", name.c_str(),
               static_cast<long long>(kSmall), small->second * 1000, static_cast<long long>(kLarge),
               large->second * 1000, ratio, kGoal, ratio <= kGoal ? "ok" : "MISSED");
    }
    return 0;
}
