// Saved games at scale on a writer-made game: a room of 10,000 instances,
// each with ten variables. game_save_buffer writes the whole stream; the
// queued load reads it back, rebuilding the room. Milliseconds and MB/s each
// way (goal: under 20 ms each way on one core). The instances a load drops
// are the collector's to free, as in the frames after a load: between loads
// the collector runs untimed, and its work on them is timed on its own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Run/Game_Save.h"
#include "bench/support/BenchGame.h"

namespace {

constexpr int32_t kInstances = 10000;
constexpr int32_t kVariables = 10;

// Loads the game once and gives every instance its ten variables.
void EnterGame()
{
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    Bench_StartCrowdedGame("saved", kInstances);
    int32_t ids[kVariables];
    for (int32_t v = 0; v < kVariables; ++v)
        ids[v] = Variable_FindOrAllocSlot(nullptr, ("field" + std::to_string(v)).c_str());
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance) {
        for (int32_t v = 0; v < kVariables; ++v)
            RValue_SetReal(instance->FindOrAllocMember(ids[v]), instance->id * 0.5 + v);
    }
}

int32_t SavedStream()
{
    const int32_t handle = Buffer_Create(1 << 20, BUFFER_GROW, 1);
    Game_SaveBuffer(handle);
    return handle;
}

void SetCounters(benchmark::State& state, int32_t handle)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * Buffer_Get(handle)->usedSize);
}

void BM_GameSaveBuffer(benchmark::State& state)
{
    EnterGame();
    const int32_t handle = Buffer_Create(1 << 20, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(handle);
    for (auto _ : state) {
        buffer->Seek(BUFFER_SEEK_START, 0);
        Game_SaveBuffer(handle);
    }
    SetCounters(state, handle);
    Buffer_Free(handle);
}
BENCHMARK(BM_GameSaveBuffer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Frees what the previous load dropped.
void Collect()
{
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
}

void BM_QueuedLoad(benchmark::State& state)
{
    EnterGame();
    const int32_t handle = SavedStream();
    for (auto _ : state) {
        Game_LoadBuffer(handle);
        if (!Game_ProcessQueuedLoad())
            state.SkipWithError("the load failed");
        state.PauseTiming();
        Collect();
        state.ResumeTiming();
    }
    SetCounters(state, handle);
    Buffer_Free(handle);
}
BENCHMARK(BM_QueuedLoad)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CollectDroppedInstances(benchmark::State& state)
{
    EnterGame();
    const int32_t handle = SavedStream();
    for (auto _ : state) {
        state.PauseTiming();
        Game_LoadBuffer(handle);
        if (!Game_ProcessQueuedLoad())
            state.SkipWithError("the load failed");
        state.ResumeTiming();
        Collect();
    }
    Buffer_Free(handle);
}
BENCHMARK(BM_CollectDroppedInstances)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
