// room_instance_add through the builtin path: 10,000 instances put into one
// stored room, total time per room (goal: under 20 ms).
#include <benchmark/benchmark.h>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"
#include "Platform/MemoryManager.h"

namespace {

// Each iteration adds a fresh room with the timer paused, then times 10,000 calls of the builtin
// through Builtin_Call. The function's index is looked up by name once and reused.
constexpr int kInstances = 10000;

int32_t InstanceAddFunction()
{
    static int32_t id = -1;
    // Once the lookup has succeeded, later calls skip the set-up and return the stored index.
    if (id >= 0)
        return id;
    MemoryManager_Init();
    InitResourceFunctions();
    Function_Find("room_instance_add", &id);
    return id;
}

void BM_RoomInstanceAdd(benchmark::State& state)
{
    const int32_t function = InstanceAddFunction();
    RValue args[4];
    // The pointers stay fixed, so rewriting args in the loop is enough to change what the next
    // call receives.
    RValue* argv[4] = {&args[0], &args[1], &args[2], &args[3]};
    for (auto _ : state) {
        state.PauseTiming();
        // A new room each time keeps instances from piling up across iterations.
        RValue_SetReal(&args[0], Room_Add());
        state.ResumeTiming();
        for (int i = 0; i < kInstances; ++i) {
            RValue_SetReal(&args[1], i);
            RValue_SetReal(&args[2], i);
            RValue_SetReal(&args[3], 0);
            RValue result;
            RValue_SetUndefined(&result);
            Builtin_Call(nullptr, nullptr, &result, 4, function, argv);
        }
        benchmark::DoNotOptimize(Room_Get(int32_t(args[0].real))->instances.count);
    }
}
BENCHMARK(BM_RoomInstanceAdd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
