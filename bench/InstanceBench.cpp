// Instances at scale, in ns per instance:
// - create 100k instances through instance_create_depth's core (pre-create
//   and create dispatched), destroy them all and purge the room;
// - dispatch a step event whose code is a compiled function to 100k instances;
// - copy one instance of a room of 10k instances 10k times through
//   instance_copy, the copies on the source's layer;
// - change between two rooms of 10k placed instances through room_goto: the
//   room's end with its Clean Up walk, and the next room's start.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Files/Run/Run_Frame.h"
#include "bench/support/BenchGame.h"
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

constexpr int32_t kRoomInstances = 10000;

// A game of one object and two rooms of its placed instances, started once
// after the benchmarks above.
void EnterRooms()
{
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    lxdata::ObjectDesc object;
    object.name = "placed";
    static GameLinkRecord link{};
    const lxdata::RoomDesc first = Bench_GridRoom("first", kRoomInstances, 100, 6, 4);
    lxdata::RoomDesc second = first;
    second.name = "second";
    for (lxdata::RoomInstanceDesc& instance : second.instances)
        instance.id += kRoomInstances;
    for (int32_t& id : second.layers[0].instances)
        id += kRoomInstances;
    Bench_StartGame(Bench_GameData({object}, {first, second}, 100000 + 2 * kRoomInstances), &link);
}

void BM_CopyInstance(benchmark::State& state)
{
    EnterRooms();
    CInstance* source = Room_Current->activeHead;
    std::vector<CInstance*> copies(kRoomInstances);
    for (auto _ : state) {
        for (CInstance*& copy : copies)
            copy = Command_CopyInstance(source, false);
        state.PauseTiming();
        for (CInstance* copy : copies)
            Command_DestroyInstance(copy);
        Room_Current->DeleteMarkedInstances(false);
        GC_Collect(GC_LOAD_GENERATION);
        state.ResumeTiming();
    }
    state.counters["ns_per_copy"] = benchmark::Counter(double(state.iterations()) * kRoomInstances,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyInstance)->Unit(benchmark::kMillisecond);

void BM_RoomChange(benchmark::State& state)
{
    EnterRooms();
    int32_t next = 1;
    for (auto _ : state) {
        Command_GotoRoom(next);
        Run_ProcessPendingRoom();
        next = 1 - next;
        state.PauseTiming();
        GC_Collect(GC_LOAD_GENERATION);
        GC_WaitForThread();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoomChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
