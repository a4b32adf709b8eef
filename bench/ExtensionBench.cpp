// A DLL function call of two doubles (DLL_Call: the arguments read from
// script values, the shape chosen, the export called, the result stored)
// beside a direct call of the same function through a pointer in this
// binary. The difference is the marshalling; the goal is under 100 ns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Files/Support/Win32/DLL_Function.h"
#include "Platform/MemoryManager.h"

namespace {

__attribute__((noinline)) double DirectAdd(double a, double b)
{
    return a + b;
}

int32_t DefinedAdd()
{
    static const int32_t id = [] {
        MemoryManager_Init();
        const int32_t kinds[] = {DLL_KIND_NUMBER, DLL_KIND_NUMBER};
        const int32_t defined = DLL_Define(LX_BENCH_EXTENSION, "bench_add", 0, 2, kinds, DLL_KIND_NUMBER);
        if (defined < 0) {
            fprintf(stderr, "%s did not load\n", LX_BENCH_EXTENSION);
            exit(1);
        }
        return defined;
    }();
    return id;
}

void BM_DirectCallThroughPointer(benchmark::State& state)
{
    double (*volatile entry)(double, double) = DirectAdd;
    double a = 1.0;
    for (auto _ : state) {
        a = entry(a, 2.0);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_DirectCallThroughPointer);

void BM_DLLCallTwoDoubles(benchmark::State& state)
{
    const int32_t id = DefinedAdd();
    RValue args[2];
    RValue_SetReal(&args[0], 1.0);
    RValue_SetReal(&args[1], 2.0);
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        DLL_Call(nullptr, nullptr, id, 2, args, &result);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_DLLCallTwoDoubles);

}  // namespace

BENCHMARK_MAIN();
