// Instances at scale, in ns per instance:
// - create 100k instances through instance_create_depth's core (pre-create
//   and create dispatched), destroy them all and purge the room;
// - dispatch a step event whose code is a compiled function to 100k instances.
#include <benchmark/benchmark.h>

#include "Files/Code/GC/GC.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "bench/support/OneObjectWorld.h"

namespace {

constexpr int kInstances = 100000;

int64_t g_Steps = 0;

void Step(VXObjectBase*, VXObjectBase*)
{
    ++g_Steps;
}

// One object with a step event, and a running room.
int32_t World()
{
    static const int32_t object = [] {
        const int32_t made = Bench_OneObjectWorld("lxl_Object_bench_Step_0", Step);
        Bench_RunOnEvent(made, Event_Key(EVENT_STEP, EVENT_STEP_NORMAL));
        return made;
    }();
    return object;
}

void BM_CreateAndDestroy(benchmark::State& state)
{
    const int32_t object = World();
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i)
            Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
        for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance)
            Command_DestroyInstance(instance);
        Room_Current->DeleteMarkedInstances(false);
        state.PauseTiming();
        GC_Collect(GC_LOAD_GENERATION);
        state.ResumeTiming();
    }
    state.counters["ns_per_instance"] = benchmark::Counter(double(state.iterations()) * kInstances,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateAndDestroy)->Unit(benchmark::kMillisecond);

void BM_DispatchStep(benchmark::State& state)
{
    const int32_t object = World();
    for (int i = 0; i < kInstances; ++i)
        Command_CreateInstanceDepth(object, 0.0f, 0.0f, 0, nullptr, nullptr);
    for (auto _ : state)
        PerformEventForAll(EVENT_STEP, EVENT_STEP_NORMAL);
    state.counters["ns_per_instance"] = benchmark::Counter(double(state.iterations()) * kInstances,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(g_Steps);
    Room_Current->DeleteAllActive();
}
BENCHMARK(BM_DispatchStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
