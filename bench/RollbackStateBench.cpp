// Game-state snapshots of a room of 1,000 managed instances with ten
// variables each: eight reals, an array every instance shares and a struct
// of its own. The save writes the instance section as the session does each
// frame; the restore applies it back to the room. Microseconds each way and
// bytes per snapshot (goals on one core: save within 1 ms, restore within 2 ms).
// The structs a restore replaces are the collector's: it runs untimed between
// restores. The restore in place is the session's: it has the save's objects,
// so the structs and the shared array stay.
#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "bench/support/BenchGame.h"
#include "bench/support/RollbackVariables.h"
#include "multiplayer/RollbackSerialiser.h"
#include "multiplayer/Rollback_Restore.h"

namespace {

constexpr int32_t kInstances = 1000;

// Loads the game once and gives every instance its ten variables.
void EnterGame()
{
    static bool entered = false;
    if (entered)
        return;
    entered = true;
    lxdata::ObjectDesc player;
    player.name = "player";
    player.managed = true;
    static GameLinkRecord link{};
    Bench_StartGame(Bench_GameData({player}, {Bench_GridRoom("arena", kInstances, 40, 16, 16)}, 100000 + kInstances),
                    &link);
    Bench_GiveRollbackVariables();
}

struct Saved {
    std::vector<uint8_t> section;
    std::vector<uint8_t> ids;
    std::vector<RollbackSavedObject> objects;
};

Saved Save(Buffer_Standard* buffer)
{
    buffer->Seek(BUFFER_SEEK_START, 0);
    uint8_t* list = nullptr;
    int32_t listSize = 0;
    int32_t count = 0;
    std::vector<RollbackSavedObject> objects;
    Rollback_SaveInstances(buffer, &list, &listSize, &count, &objects);
    Saved saved{std::vector<uint8_t>(buffer->data, buffer->data + buffer->cursor),
                std::vector<uint8_t>(list, list + listSize), std::move(objects)};
    MemoryManager_Free(list);
    return saved;
}

void BM_SaveInstances(benchmark::State& state)
{
    EnterGame();
    Buffer_Standard buffer(1 << 20, BUFFER_GROW, 1);
    int64_t bytes = 0;
    for (auto _ : state) {
        buffer.Seek(BUFFER_SEEK_START, 0);
        uint8_t* list = nullptr;
        int32_t listSize = 0;
        int32_t count = 0;
        Rollback_SaveInstances(&buffer, &list, &listSize, &count);
        MemoryManager_Free(list);
        bytes = buffer.cursor;
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveInstances)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void Restore(benchmark::State& state, bool inPlace)
{
    EnterGame();
    Buffer_Standard scratch(1 << 20, BUFFER_GROW, 1);
    const Saved saved = Save(&scratch);
    Buffer_Standard buffer(int32_t(saved.section.size()), BUFFER_FIXED, 1);
    memcpy(buffer.data, saved.section.data(), saved.section.size());
    for (auto _ : state) {
        buffer.cursor = 0;
        std::span<const RollbackSavedObject> objects;
        if (inPlace)
            objects = saved.objects;
        if (!Rollback_RestoreInstances(&buffer, saved.ids.data(), int32_t(saved.ids.size()), objects))
            state.SkipWithError("the restore failed");
        state.PauseTiming();
        GC_Collect(GC_GENERATIONS - 1);
        GC_WaitForThread();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(saved.section.size());
}

void BM_RestoreInstances(benchmark::State& state)
{
    Restore(state, false);
}
BENCHMARK(BM_RestoreInstances)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RestoreInstancesInPlace(benchmark::State& state)
{
    Restore(state, true);
}
BENCHMARK(BM_RestoreInstancesInPlace)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
