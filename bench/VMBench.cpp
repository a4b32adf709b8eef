// The interpreter against Lua 5.4 on five programs written for both: a loop
// summing 10M numbers, recursive fib(27), a 100k-character string built one
// character at a time, 1M method calls on a struct, and 100 passes over a
// table of 10k structs. Each BM_VM_* runs beside its BM_Lua_* twin; after the
// runs the median CPU time of each pair is printed with its ratio and the
// goal, 1.5 times Lua's time.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/JS/JSRuntime.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/MemoryManager.h"
#include "tools/vmasm/VMAssembler.h"

namespace {

constexpr double kGoal = 1.5;

// Locals 1 (sum) and 2 (i), in the locals object's slot array.
const char* kSumLoop = R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 10000000
    set.d.v 1
    bf done
    pushl 1
    pushl 2
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Script 0: fib(n) with its argument in slot 0.
const char* kFib = R"(
    push.v -13 0
    push.d 2
    set.d.v 1
    bf recurse
    push.v -13 0
    ret.v
recurse:
    push.v -13 0
    push.d 1
    sub.d.v
    call 100000 1
    push.v -13 0
    push.d 2
    sub.d.v
    call 100000 1
    add.v.v
    ret.v
)";

const char* kFibMain = "push.d 27\nconv.d.v\ncall 100000 1\nret.v";

// Locals 1 (s) and 2 (i).
const char* kStringBuild = R"(
    push.s ""
    conv.s.v
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 100000
    set.d.v 1
    bf done
    pushl 1
    push.s "x"
    conv.s.v
    add.v.v
    pop.v.v -7 1
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    ret.v
)";

// Script 1: add(n) on self: self.total += n; returns self.total. Members
// 100010 (total) and 100011 (add).
const char* kAdd = R"(
    push.v -1 100010
    push.v -13 0
    add.v.v
    pop.v.v -1 100010
    push.v -1 100010
    ret.v
)";

// Locals 1 (c) and 2 (i): c = {total: 0, add: method(script 1)}, then
// c.add(i) for i below 1M.
const char* kMethodCall = R"(
    call @@NewObject@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pushl 1
    pop.v.v -9 100010
    push.d 100001
    conv.d.v
    call bench_method 1
    pushl 1
    pop.v.v -9 100011
    push.d 0
    conv.d.v
    pop.v.v -7 2
loop:
    pushl 2
    push.d 1000000
    set.d.v 1
    bf done
    pushl 2
    pushl 1
    pushl 1
    push.v -9 100011
    callv 1
    popz.v
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b loop
done:
    pushl 1
    push.v -9 100010
    ret.v
)";

// Locals 1 (points), 2 (i), 3 (sum), 4 (k), 5 (p); members 100012 (x) and
// 100013 (y). points[i] = {x: i, y: 2i} for i below 10k, then 100 passes
// adding p.x + p.y of every point.
const char* kStructTable = R"(
    call @@NewLXLArray@@ 0
    pop.v.v -7 1
    push.d 0
    conv.d.v
    pop.v.v -7 2
fill:
    pushl 2
    push.d 10000
    set.d.v 1
    bf filled
    call @@NewObject@@ 0
    pop.v.v -7 5
    pushl 2
    pushl 5
    pop.v.v -9 100012
    pushl 2
    push.d 2
    mul.d.v
    pushl 5
    pop.v.v -9 100013
    pushl 5
    pushl 2
    conv.v.i
    pop.v.v -7 1 idx
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b fill
filled:
    push.d 0
    conv.d.v
    pop.v.v -7 3
    push.d 0
    conv.d.v
    pop.v.v -7 4
outer:
    pushl 4
    push.d 100
    set.d.v 1
    bf done
    push.d 0
    conv.d.v
    pop.v.v -7 2
inner:
    pushl 2
    push.d 10000
    set.d.v 1
    bf next
    pushl 2
    conv.v.i
    push.v -7 1 idx
    pop.v.v -7 5
    pushl 3
    pushl 5
    push.v -9 100012
    add.v.v
    pushl 5
    push.v -9 100013
    add.v.v
    pop.v.v -7 3
    pushl 2
    push.d 1
    add.d.v
    pop.v.v -7 2
    b inner
next:
    pushl 4
    push.d 1
    add.d.v
    pop.v.v -7 4
    b outer
done:
    pushl 3
    ret.v
)";

std::vector<uint8_t> g_Strings;
std::vector<uint8_t> g_Scripts;

// (script number) -> a method value over that script.
void F_BenchMethod(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Method_Create(result, &args[0], nullptr);
}

CCode* MakeCode(const char* text, int32_t argumentWord)
{
    VMAsmProgram program;
    std::string error;
    if (!VMAsm_Assemble(text, &program, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        abort();
    }
    for (const VMAsmFunctionRef& ref : program.functions) {
        int32_t id = -1;
        if (!Function_Find(ref.name.c_str(), &id))
            abort();
        program.words[ref.operandWord] = uint32_t(id);
    }
    // Every program's strings are "" then "x": index 0 and 1 as assembled.
    const size_t bytes = 4 * program.words.size();
    auto* code = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(code, program.words.data(), bytes);
    auto* buffer = new VMBuffer(code, int32_t(bytes), 0, argumentWord);
    buffer->ownsCode = true;
    auto* object = new CCode(0, 0);
    object->bytecode = buffer;
    object->name = "bench";
    object->argumentCount = argumentWord & 0x1FFF;
    return object;
}

// SCPT: script 0 (fib) and script 1 (add).
void InstallScripts()
{
    const char* names[] = {"lxl_Script_fib", "lxl_Script_add"};
    const uint32_t header[] = {2, 12, 20, 0, 0, 0, 0};
    g_Scripts.assign(reinterpret_cast<const uint8_t*>(header), reinterpret_cast<const uint8_t*>(header + 7));
    for (int i = 0; i < 2; ++i) {
        const auto at = uint32_t(g_Scripts.size());
        memcpy(&g_Scripts[12 + 8 * size_t(i)], &at, 4);
        g_Scripts.insert(g_Scripts.end(), names[i], names[i] + strlen(names[i]) + 1);
    }
    Script_Load(g_Scripts.data(), g_Scripts.data(), nullptr, 0);
    Script_Get(0)->code = MakeCode(kFib, 1);
    Script_Get(1)->code = MakeCode(kAdd, 1);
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
    JSRuntime_RegisterBuiltins();
    Function_Add("bench_method", F_BenchMethod, 1, false);
    // The string table: "" and "x".
    const char* texts[] = {"", "x"};
    g_Strings.assign(8, 0);
    for (int i = 0; i < 2; ++i) {
        const auto offset = uint32_t(g_Strings.size());
        memcpy(&g_Strings[4 * size_t(i)], &offset, 4);
        const auto length = uint32_t(strlen(texts[i]));
        g_Strings.insert(g_Strings.end(), reinterpret_cast<const uint8_t*>(&length),
                         reinterpret_cast<const uint8_t*>(&length) + 4);
        g_Strings.insert(g_Strings.end(), texts[i], texts[i] + length + 1);
    }
    VM_SetStringTable(g_Strings.data(), g_Strings.data(), 2);
    InstallScripts();
}

// What a program must leave: a number, or a string of a length.
struct Expected {
    double real;
    int32_t stringLength;
};

bool Matches(const RValue& result, const Expected& expected)
{
    if (expected.stringLength >= 0)
        return RValue_Kind(&result) == VALUE_STRING && result.str && result.str->length == expected.stringLength;
    return RValue_Kind(&result) == VALUE_REAL && result.real == expected.real;
}

void RunVM(benchmark::State& state, const char* text, Expected expected)
{
    Setup();
    std::unique_ptr<CCode> code(MakeCode(text, 0));
    RValue self;
    RValue_NewStruct(&self);
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        VM_Exec(code.get(), self.obj, self.obj, &result, nullptr, 0, nullptr);
        // The whole value: a reference to its packed payload would bind a copy.
        benchmark::DoNotOptimize(result);
        if (!Matches(result, expected))
            state.SkipWithError("wrong result");
        RValue_Free(&result);
    }
}

void RunLua(benchmark::State& state, const char* source)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    for (auto _ : state) {
        if (luaL_dostring(lua, source) != LUA_OK)
            state.SkipWithError(lua_tostring(lua, -1));
        lua_settop(lua, 0);
    }
    lua_close(lua);
}

void BM_VM_SumLoop(benchmark::State& state)
{
    RunVM(state, kSumLoop, {49999995000000.0, -1});
}

void BM_Lua_SumLoop(benchmark::State& state)
{
    RunLua(state, "local sum = 0 local i = 0 while i < 10000000 do sum = sum + i i = i + 1 end return sum");
}

void BM_VM_Fib27(benchmark::State& state)
{
    RunVM(state, kFibMain, {196418.0, -1});
}

void BM_Lua_Fib27(benchmark::State& state)
{
    RunLua(state, "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)");
}

void BM_VM_StringBuild(benchmark::State& state)
{
    RunVM(state, kStringBuild, {0.0, 100000});
}

void BM_Lua_StringBuild(benchmark::State& state)
{
    RunLua(state, "local s = '' local i = 0 while i < 100000 do s = s .. 'x' i = i + 1 end return s");
}

void BM_VM_MethodCall(benchmark::State& state)
{
    RunVM(state, kMethodCall, {499999500000.0, -1});
}

void BM_Lua_MethodCall(benchmark::State& state)
{
    RunLua(state,
           "local c = {total = 0} "
           "c.add = function(self, n) self.total = self.total + n return self.total end "
           "local i = 0 while i < 1000000 do c:add(i) i = i + 1 end return c.total");
}

void BM_VM_StructTable(benchmark::State& state)
{
    RunVM(state, kStructTable, {14998500000.0, -1});
}

void BM_Lua_StructTable(benchmark::State& state)
{
    RunLua(state,
           "local points = {} local i = 0 "
           "while i < 10000 do points[i + 1] = {x = i, y = i * 2} i = i + 1 end "
           "local sum = 0 local k = 0 "
           "while k < 100 do i = 0 "
           "while i < 10000 do local p = points[i + 1] sum = sum + p.x + p.y i = i + 1 end "
           "k = k + 1 end return sum");
}

BENCHMARK(BM_VM_SumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_SumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_StringBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_StringBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_MethodCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_MethodCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_StructTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_StructTable)->Unit(benchmark::kMillisecond);

// Prints the runs as the console does and keeps each benchmark's CPU times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration)
                m_times[name].push_back(run.GetAdjustedCPUTime());
            else if (run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedCPUTime();
        }
    }

    // Each program's median times, their ratio and the goal.
    void PrintRatios() const
    {
        printf("\n%-12s %12s %12s %8s %6s\n", "program", "VM cpu ms", "Lua cpu ms", "ratio", "goal");
        for (const char* program : {"SumLoop", "Fib27", "StringBuild", "MethodCall", "StructTable"}) {
            const double vm = Median("BM_VM_" + std::string(program));
            const double lua = Median("BM_Lua_" + std::string(program));
            if (std::isnan(vm) || std::isnan(lua))
                continue;
            printf("%-12s %12.1f %12.1f %8.2f %6.1f\n", program, vm, lua, vm / lua, kGoal);
        }
    }

private:
    // The reported median of repetitions, else the median of the runs.
    double Median(const std::string& name) const
    {
        if (const auto reported = m_medians.find(name); reported != m_medians.end())
            return reported->second;
        const auto found = m_times.find(name);
        if (found == m_times.end() || found->second.empty())
            return NAN;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
