// The frame at scale, in ns per frame, on a writer-made game loaded in
// process with a link table of one step function:
// - the step stage (Run_Step) on a room of 10k instances with a step event;
// - the frame body (Run_FrameBody: input, step, scrolling, the list
//   updates and a collection step; no draw stage, as there is no display)
//   on the same room, and on an empty room: the runner's own cost per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Code/GameLink.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Function_Families.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Room/DrawStage.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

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
    lxdata::ObjectsDesc objects;
    objects.objects = {object};
    lxdata::RoomDesc crowded;
    crowded.name = "crowded";
    lxdata::LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    for (int32_t i = 0; i < kInstances; ++i) {
        lxdata::RoomInstanceDesc instance;
        instance.id = 100001 + i;
        instance.x = (i % 100) * 6;
        instance.y = (i / 100) * 4;
        crowded.instances.push_back(instance);
        layer.instances.push_back(instance.id);
    }
    crowded.layers = {layer};
    lxdata::RoomDesc empty;
    empty.name = "empty";
    lxdata::GameHeaderDesc header;
    header.lastInstanceId = 100000 + kInstances;
    header.roomOrder = {kCrowdedRoom, kEmptyRoom};
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header)).Add("OPTN", lxdata::BuildOptions({}));
    file.Add("OBJT", lxdata::BuildObjects(objects)).Add("ROOM", lxdata::BuildRooms({crowded, empty}));
    file.AddStringTable();
    return file.Build();
}

// Loads the game once, as start-up does, and runs the room with that index.
void EnterRoom(int32_t room)
{
    static int32_t current = -1;
    if (current < 0) {
        MemoryManager_Init();
        static DummyConsole quiet;
        g_pDebugConsole = &quiet;
        g_pErrorConsole = &quiet;
        g_pOutputConsole = &quiet;
        g_pGlobalContainer = new GCObjectContainer();
        static GameLinkRecord link{};
        link.codeCount = 1;
        link.code = g_Rows;
        g_pGameLink = &link;
        const std::vector<uint8_t> bytes = FrameGame();
        // The loader refers into the file for the whole run.
        auto* data = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(data, bytes.data(), bytes.size());
        Runner_SetBuiltinRegistrar(InitLXLFunctions);
        GameData_PreScan(data, uint32_t(bytes.size()));
        if (!LoadGameData())
            abort();
        Draw_EventsEnabled = false;
        Run_StartGame();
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
