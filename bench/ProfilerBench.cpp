// A builtin called a million times from bytecode with profiling off and on,
// next to the same builtin called through its row directly, the off path's
// guard alone and a section alone while profiling. After the runs the ns per
// call are printed with the goals: the guard adds at most 2 ns, profiling on
// stays within 3 times off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Profiler.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/MemoryManager.h"
#include "bench/support/BenchBytecode.h"

namespace {

constexpr int32_t kCalls = 1000000;

// Local 1 counts to a million; each pass calls bench_nop(1).
const char* kCallLoop = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
loop:
    pushl 1
    push.d 1000000
    set.d.v 1
    bf done
    push.d 1
    conv.d.v
    call bench_nop 1
    popz.v
    pushl 1
    push.d 1
    add.d.v
    pop.v.v -7 1
    b loop
done:
    push.d 0
    conv.d.v
    ret.v
)";

// The same loop without the call: the interpreter's own share.
const char* kEmptyLoop = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
loop:
    pushl 1
    push.d 1000000
    set.d.v 1
    bf done
    pushl 1
    push.d 1
    add.d.v
    pop.v.v -7 1
    b loop
done:
    push.d 0
    conv.d.v
    ret.v
)";

void F_BenchNop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    result.real = args[0].real;
    result.kind = VALUE_REAL;
}

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    g_pGlobalContainer = new GCObjectContainer();
    Variable_InitNameTables(0, 0, 0);
    Variable_BuiltIn_Init();
    Variable_CreateGlobalObject(8);
    Variable_InitGlobalMarks();
    g_VarMaxLocals = 8;
    Function_Add("bench_nop", F_BenchNop, 1, false);
    g_Profiler.Init(nullptr, 0);
}

void RunLoop(benchmark::State& state, const char* text, bool profiling)
{
    Setup();
    std::unique_ptr<CCode> code(Bench_MakeCode(text));
    RValue self;
    RValue_NewStruct(&self);
    g_Profiler.SetEnabled(profiling);
    for (auto _ : state) {
        g_Profiler.BeginFrame();
        RValue result;
        RValue_SetUndefined(&result);
        VM_Exec(code.get(), self.obj, self.obj, &result, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(result);
        g_Profiler.EndFrame();
    }
    g_Profiler.SetEnabled(false);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_EmptyLoop(benchmark::State& state)
{
    RunLoop(state, kEmptyLoop, false);
}

void BM_InterpreterCallOff(benchmark::State& state)
{
    RunLoop(state, kCallLoop, false);
}

void BM_InterpreterCallOn(benchmark::State& state)
{
    RunLoop(state, kCallLoop, true);
}

void BM_RowCall(benchmark::State& state)
{
    Setup();
    int32_t id = -1;
    Function_Find("bench_nop", &id);
    RValue arg;
    RValue_SetReal(&arg, 1.0);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCalls; ++i) {
            RValue result;
            RValue_SetUndefined(&result);
            Builtin_CallRow(&g_Functions[id], result, nullptr, nullptr, 1, &arg);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// The off path's whole cost at a site: the flag test and its scope.
void BM_GuardOff(benchmark::State& state)
{
    Setup();
    g_Profiler.SetEnabled(false);
    g_Profiler.BeginFrame();
    for (auto _ : state) {
        for (int32_t i = 0; i < kCalls; ++i) {
            ProfilerScope section(PROFILE_BUILTIN, i);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// A section while profiling, its parent holding range(0) distinct sections
// entered in turn: the node lookup's share as a parent's calls spread.
void BM_ScopeOn(benchmark::State& state)
{
    Setup();
    const auto distinct = int32_t(state.range(0));
    g_Profiler.SetEnabled(true);
    for (auto _ : state) {
        g_Profiler.BeginFrame();
        for (int32_t i = 0; i < kCalls; ++i) {
            ProfilerScope section(PROFILE_BUILTIN, i % distinct);
            benchmark::ClobberMemory();
        }
        g_Profiler.EndFrame();
    }
    g_Profiler.SetEnabled(false);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_ClobberOnly(benchmark::State& state)
{
    for (auto _ : state) {
        for (int32_t i = 0; i < kCalls; ++i)
            benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpreterCallOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpreterCallOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuardOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScopeOn)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClobberOnly)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's ns per call.
class CallReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_ns[run.run_name.function_name] = run.GetAdjustedCPUTime() * 1e6 / kCalls;
        }
    }

    void PrintSummary()
    {
        const double loop = m_ns["BM_EmptyLoop"];
        const double off = m_ns["BM_InterpreterCallOff"] - loop;
        const double on = m_ns["BM_InterpreterCallOn"] - loop;
        const double guard = m_ns["BM_GuardOff"] - m_ns["BM_ClobberOnly"];
        printf("\nns per call, the loop's own %.2f ns taken out\n", loop);
        printf("%-28s %8.2f\n", "builtin row, direct", m_ns["BM_RowCall"]);
        printf("%-28s %8.2f\n", "interpreter, profiling off", off);
        printf("%-28s %8.2f  (%.2fx off, goal 3x)\n", "interpreter, profiling on", on, on / off);
        printf("%-28s %8.2f  (goal 2 ns)\n", "off guard at one site", guard);
    }

private:
    std::map<std::string, double> m_ns;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CallReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
