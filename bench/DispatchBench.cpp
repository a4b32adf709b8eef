// A one-argument builtin (abs) called through the builtin table by its row
// index, as compiled code calls it, next to a call of the same body through
// its function pointer: the difference is what the table's dispatch costs.
#include <benchmark/benchmark.h>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Function/Function_Families.h"
#include "Platform/MemoryManager.h"

namespace {

struct Registered {
    int32_t id = -1;
    BuiltinFunction function = nullptr;

    Registered()
    {
        MemoryManager_Init();
        InitLXLFunctions();
        Function_Find("abs", &id);
        RFunction* row = nullptr;
        int32_t argc = 0;
        Function_GetInfo(id, &row, &function, &argc);
    }
};

const Registered& Abs()
{
    static const Registered registered;
    return registered;
}

void BM_BuiltinCall(benchmark::State& state)
{
    const int32_t id = Abs().id;
    RValue argument;
    RValue_SetReal(&argument, -2.5);
    RValue* argv[] = {&argument};
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        Builtin_Call(nullptr, nullptr, &result, 1, id, argv);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_BuiltinCall);

void BM_DirectCall(benchmark::State& state)
{
    const BuiltinFunction function = Abs().function;
    RValue argument;
    RValue_SetReal(&argument, -2.5);
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        RValue_SetUndefined(&result);
        function(result, nullptr, nullptr, 1, &argument);
        benchmark::DoNotOptimize(result.real);
    }
}
BENCHMARK(BM_DirectCall);

}  // namespace

BENCHMARK_MAIN();
