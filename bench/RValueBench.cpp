// Value assignment and release: the operations of nearly every statement.
#include <benchmark/benchmark.h>

#include "Files/Code/Value/RValue.h"
#include "Platform/MemoryManager.h"

namespace {

// Assign and free are timed as a pair: freeing dst in each pass means the next assign doesn't
// start from a value left by the last one.
void BM_AssignReal(benchmark::State& state)
{
    RValue src;
    RValue_SetReal(&src, 1.5);
    RValue dst;
    RValue_SetUndefined(&dst);
    for (auto _ : state) {
        RValue_Assign(&dst, &src);
        benchmark::DoNotOptimize(dst);
        RValue_Free(&dst);
    }
}

void BM_AssignSharedString(benchmark::State& state)
{
    MemoryManager_Init();
    RValue src;
    RValue_SetUndefined(&src);
    // Set once before the timed loop, so a pass costs one assign and one free, while
    // BM_MakeAndFreeString sets its text anew in each pass. src keeps its value until the loop has
    // ended.
    RValue_SetString(&src, "a shared text");
    RValue dst;
    RValue_SetUndefined(&dst);
    for (auto _ : state) {
        RValue_Assign(&dst, &src);
        benchmark::DoNotOptimize(dst);
        RValue_Free(&dst);
    }
    RValue_Free(&src);
}

void BM_MakeAndFreeString(benchmark::State& state)
{
    MemoryManager_Init();
    RValue v;
    RValue_SetUndefined(&v);
    for (auto _ : state) {
        RValue_SetString(&v, "a new text");
        benchmark::DoNotOptimize(v);
        RValue_Free(&v);
    }
}

}  // namespace

BENCHMARK(BM_AssignReal);
BENCHMARK(BM_AssignSharedString);
BENCHMARK(BM_MakeAndFreeString);
BENCHMARK_MAIN();
