// A sync-test frame next to the normal frame body, on a room of 1,000
// managed instances with a step event and ten variables each (eight reals,
// an array they share and a struct of their own). The sync test saves the
// state every frame, loads the frame before and simulates it again
// (goal: at most 3 times the normal frame's time). No draw stage, as there
// is no display.
#include <benchmark/benchmark.h>

#include "Files/Code/GameLink.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Run/Run_Frame.h"
#include "Lumbrix/PendingRoom.h"
#include "bench/support/BenchGame.h"
#include "bench/support/RollbackVariables.h"
#include "multiplayer/Rollback_Frame.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Listener.h"
#include "multiplayer/Rollback_State.h"

namespace {

constexpr int32_t kInstances = 1000;

void Step(VXObjectBase* self, VXObjectBase*)
{
    auto* instance = static_cast<CInstance*>(self);
    instance->x += 1.0f;
}

LinkCode g_Rows[1] = {{"lxl_Object_bench_Step_0", reinterpret_cast<void (*)()>(Step), nullptr}};

void EnterGame()
{
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    lxdata::ObjectDesc object;
    object.name = "stepper";
    object.managed = true;
    object.events = {{EVENT_STEP, EVENT_STEP_NORMAL, 0}};
    static GameLinkRecord link{};
    link.codeCount = 1;
    link.code = g_Rows;
    Bench_StartGame(Bench_GameData({object}, {Bench_GridRoom("arena", kInstances, 40, 16, 16)}, 100000 + kInstances),
                    &link);
    Bench_GiveRollbackVariables();
    g_PendingRoom = PENDING_ROOM_NONE;
}

// A sync-test session of one player, as the game starts one.
void BeginSyncTest()
{
    Rollback_DefineDefaultInputs();
    g_Rollback.created = true;
    g_Rollback.numPlayers = 1;
    g_Rollback.sessionType = SESSION_SYNC_TEST;
    g_Rollback.localPlayer = 0;
    g_Rollback.session = new RollbackSession;
    RollbackSession_Init(g_Rollback.session);
    RollbackSession_StartSyncTest(g_Rollback.session, Rollback_GetListener(), "lumbrix", 1, Rollback_GetInputSize(),
                                  false, false);
    int32_t handle = 0;
    RollbackSession_AddPlayer(g_Rollback.session, {PLAYER_LOCAL, 1}, &handle);
    Run_SetFrameOverride(Rollback_Frame);
    Run_SetRollbackActive(true);
}

void EndSession()
{
    Rollback_EndSession();
    Run_FrameBody();
}

void SetCounters(benchmark::State& state)
{
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_NormalFrame(benchmark::State& state)
{
    EnterGame();
    for (auto _ : state)
        Run_FrameBody();
    SetCounters(state);
}
BENCHMARK(BM_NormalFrame)->Unit(benchmark::kMicrosecond);

void BM_SyncTestFrame(benchmark::State& state)
{
    EnterGame();
    BeginSyncTest();
    Run_FrameBody();
    for (auto _ : state)
        Run_FrameBody();
    SetCounters(state);
    EndSession();
}
BENCHMARK(BM_SyncTestFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
