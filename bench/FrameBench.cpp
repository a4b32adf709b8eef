// The frame at scale, in ns per frame, on a writer-made game loaded in
// process with a link table of one step function:
// - the step stage (Run_Step) on a room of 10k instances with a step event;
// - the frame body (Run_FrameBody: input, step, scrolling, the list
//   updates and a collection step; no draw stage, as there is no display)
//   on the same room, and on an empty room: the runner's own cost per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/GameLink.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Lumbrix/PendingRoom.h"
#include "bench/support/BenchGame.h"

namespace {

constexpr int32_t kInstances = 10000;
constexpr int32_t kCrowdedRoom = 0;
constexpr int32_t kEmptyRoom = 1;

int64_t g_Steps = 0;

void Step(VXObjectBase*, VXObjectBase*)
{
    ++g_Steps;
}

LinkCode g_Rows[1] = {{"lxl_Object_bench_Step_0", reinterpret_cast<void (*)()>(Step), nullptr}};

// One object with a step event; a room of kInstances of it on a grid, and an empty room.
std::vector<uint8_t> FrameGame()
{
    lxdata::ObjectDesc object;
    object.name = "stepper";
    object.events = {{EVENT_STEP, EVENT_STEP_NORMAL, 0}};
    lxdata::RoomDesc empty;
    empty.name = "empty";
    return Bench_GameData({object}, {Bench_GridRoom("crowded", kInstances, 100, 6, 4), empty}, 100000 + kInstances);
}

// Loads the game once, as start-up does, and runs the room with that index.
void EnterRoom(int32_t room)
{
    static int32_t current = -1;
    if (current < 0) {
        static GameLinkRecord link{};
        link.codeCount = 1;
        link.code = g_Rows;
        Bench_StartGame(FrameGame(), &link);
        current = kCrowdedRoom;
    }
    if (current != room) {
        SwitchRoom(room);
        current = room;
    }
    g_PendingRoom = PENDING_ROOM_NONE;
}

void SetCounters(benchmark::State& state, int32_t instances)
{
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (instances > 0)
        state.counters["ns_per_instance"] = benchmark::Counter(
            double(state.iterations()) * instances, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StepCrowdedRoom(benchmark::State& state)
{
    EnterRoom(kCrowdedRoom);
    for (auto _ : state)
        Run_Step();
    benchmark::DoNotOptimize(g_Steps);
    SetCounters(state, kInstances);
}
BENCHMARK(BM_StepCrowdedRoom)->Unit(benchmark::kMicrosecond);

void BM_FrameBodyCrowdedRoom(benchmark::State& state)
{
    EnterRoom(kCrowdedRoom);
    for (auto _ : state)
        Run_FrameBody();
    benchmark::DoNotOptimize(g_Steps);
    SetCounters(state, kInstances);
}
BENCHMARK(BM_FrameBodyCrowdedRoom)->Unit(benchmark::kMicrosecond);

void BM_FrameBodyEmptyRoom(benchmark::State& state)
{
    EnterRoom(kEmptyRoom);
    for (auto _ : state)
        Run_FrameBody();
    SetCounters(state, 0);
}
BENCHMARK(BM_FrameBodyEmptyRoom)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
