// Time per call of the string and array builtins on large inputs, called
// through the builtin table as compiled code calls them:
// - concatenation of string(i % 10) onto a string, 100k times in a row;
// - string_replace_all over a 1 MB text, mostly ASCII and mostly
//   multi-byte (Cyrillic and CJK, where no run of ASCII bytes is long);
// - string_format of a real with 10^8 decimals, nearly all past a double's
//   own digits;
// - array_sort of 1M reals in ascending order.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Function/Math/Math_Register.h"
#include "Platform/MemoryManager.h"

namespace {

// Looks a builtin up by name and returns its id, which stays -1 if Function_Find does not set it.
// Each benchmark calls this before its timed loop, so the lookup is not part of the measured time.
int32_t BuiltinId(const char* name)
{
    // An empty function table means that no benchmark has run yet in this process. The first
    // caller sets up memory and then the table; later ones find a non-zero count and skip both.
    if (g_FunctionCount == 0) {
        MemoryManager_Init();
        InitMathFunctions();
    }
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

// The argument count comes from the braced list, whose array lives until the call statement ends.
// The cast is needed because an initializer_list exposes its elements as const.
void Call(int32_t id, RValue* result, std::initializer_list<RValue*> args)
{
    Builtin_Call(nullptr, nullptr, result, int32_t(args.size()), id, const_cast<RValue**>(args.begin()));
}

// Per-call time as a counter, beside the time per iteration.
void ReportPerCall(benchmark::State& state, int64_t callsPerIteration)
{
    const int64_t calls = int64_t(state.iterations()) * callsPerIteration;
    state.SetItemsProcessed(calls);
    // Rate divides the calls by the elapsed time and invert flips it, giving seconds per call: 3
    // iterations of 100,000 calls in 0.03 s give 1e-7, or 100 ns.
    state.counters["per_call"] = benchmark::Counter(double(calls),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ConcatenateInALoop(benchmark::State& state)
{
    constexpr int kCalls = 100000;
    const int32_t string = BuiltinId("string");
    for (auto _ : state) {
        // The text starts empty in every iteration, so each one measures the same growth, one
        // digit at a time up to 100,000 characters.
        RValue text;
        RValue_SetUndefined(&text);
        RValue_SetString(&text, "");
        RValue number;
        RValue piece;
        RValue_SetUndefined(&piece);
        for (int i = 0; i < kCalls; ++i) {
            RValue_SetReal(&number, i % 10);
            Call(string, &piece, {&number});
            RValue_AddAssign(&text, &piece);
        }
        benchmark::DoNotOptimize(text.str->length);
        RValue_Free(&piece);
        RValue_Free(&text);
    }
    ReportPerCall(state, kCalls);
}
BENCHMARK(BM_ConcatenateInALoop)->Unit(benchmark::kMillisecond);

// The line repeated to 1 MB.
std::string Megabyte(const char* line)
{
    std::string source;
    // Only whole lines are added, so the result passes 1 MiB by less than one line: 46 bytes
    // repeat 22,796 times to 1,048,616. The line must not be empty, or the loop would never end.
    while (source.size() < (1u << 20))
        source += line;
    return source;
}

void BM_ReplaceAllOneMegabyte(benchmark::State& state)
{
    const int32_t replaceAll = BuiltinId("string_replace_all");
    const std::string source = Megabyte(state.range(0) == 0
                                            ? "the quick brown fox jumps over the lazy d\xC3\xB6g; "
                                            : "\xD0\xB1\xD1\x8B\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD1\x8F "
                                              "\xE7\x8B\x90\xE7\x8B\xB8 fox \xE8\xB7\xB3; ");
    RValue text;
    RValue sub;
    RValue replacement;
    RValue result;
    for (RValue* v : {&text, &sub, &replacement, &result})
        RValue_SetUndefined(v);
    RValue_SetString(&text, source.c_str());
    RValue_SetString(&sub, "fox");
    // Eleven bytes replace three, so the result grows by 8 bytes per match and cannot be written
    // over the source in place.
    RValue_SetString(&replacement, "cat and dog");
    for (auto _ : state) {
        Call(replaceAll, &result, {&text, &sub, &replacement});
        benchmark::DoNotOptimize(result.str->length);
    }
    // Throughput counts the bytes of the source text, not those of the longer result.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
    ReportPerCall(state, 1);
    for (RValue* v : {&text, &sub, &replacement, &result})
        RValue_Free(v);
}
BENCHMARK(BM_ReplaceAllOneMegabyte)->ArgName("multibyte")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FormatHundredMillionDecimals(benchmark::State& state)
{
    const int32_t format = BuiltinId("string_format");
    RValue value;
    RValue total;
    RValue decimals;
    RValue result;
    // 1.5 is exact in binary, so every decimal after the first is a zero.
    RValue_SetReal(&value, 1.5);
    RValue_SetReal(&total, 0);
    RValue_SetReal(&decimals, 1e8);
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        Call(format, &result, {&value, &total, &decimals});
        benchmark::DoNotOptimize(result.str->length);
    }
    // Throughput here counts the output, read from the last call's result, so this must come
    // before that result is freed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(result.str->length));
    ReportPerCall(state, 1);
    RValue_Free(&result);
}
BENCHMARK(BM_FormatHundredMillionDecimals)->Unit(benchmark::kMillisecond);

void BM_SortOneMillionReals(benchmark::State& state)
{
    constexpr int32_t kCount = 1000000;
    const int32_t sort = BuiltinId("array_sort");
    std::vector<RValue> shuffled(kCount);
    // The fixed seed gives every run the same values in the same order.
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> range(-1e6, 1e6);
    for (RValue& v : shuffled)
        RValue_SetReal(&v, range(random));

    RValue array;
    array.arr = Array_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    Array_Resize(array.arr, kCount);
    RValue ascending;
    // A boolean keeps its value in the real member, so 1.0 means true.
    ascending.real = 1.0;
    ascending.flags = 0;
    ascending.kind = VALUE_BOOL;
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        state.PauseTiming();
        // The sort works in place, so without this copy later iterations would get sorted input.
        // Copying raw bytes is enough because reals own no memory, and the pause keeps the copy
        // out of the timing.
        memcpy(array.arr->items, shuffled.data(), sizeof(RValue) * kCount);
        state.ResumeTiming();
        Call(sort, &result, {&array, &ascending});
    }
    ReportPerCall(state, 1);
    Array_Resize(array.arr, 0);
    RValue_Free(&array);
}
BENCHMARK(BM_SortOneMillionReals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
