// The interpreter against Lua 5.4 on three programs written for both: a
// loop summing 10M integers, recursive fib(27), and a 100k-character string
// built one character at a time. Compare each BM_VM_* time with its BM_Lua_*
// twin; the goal is within 1.5x of Lua.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/JS/JSRuntime.h"
#include "Files/Code/VM/VM.h"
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

std::vector<uint8_t> g_Strings;
std::vector<uint8_t> g_Scripts;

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
}

CCode* MakeCode(const char* text, int32_t argumentWord)
{
    VMAsmProgram program;
    std::string error;
    if (!VMAsm_Assemble(text, &program, &error))
        abort();
    // Both programs' strings are "" then "x": index 0 and 1 as assembled.
    const size_t bytes = 4 * program.words.size();
    auto* code = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(code, program.words.data(), bytes);
    auto* buffer = new VMBuffer(code, int32_t(bytes), 0, argumentWord);
    buffer->ownsCode = true;
    auto* object = new CCode(0, 0);
    object->bytecode = buffer;
    object->name = "bench";
    return object;
}

void InstallFib()
{
    // SCPT: one script whose code object is the fib body.
    const char name[] = "lxl_Script_fib";
    g_Scripts.assign(16, 0);
    const uint32_t header[] = {1, 8, 16, 0};
    memcpy(g_Scripts.data(), header, sizeof(header));
    g_Scripts.insert(g_Scripts.end(), name, name + sizeof(name));
    Script_Load(g_Scripts.data(), g_Scripts.data(), nullptr, 0);
    Script_Get(0)->code = MakeCode(kFib, 1);
}

void RunVM(benchmark::State& state, const char* text)
{
    Setup();
    std::unique_ptr<CCode> code(MakeCode(text, 0));
    RValue self;
    RValue_NewStruct(&self);
    for (auto _ : state) {
        RValue result;
        RValue_SetUndefined(&result);
        VM_Exec(code.get(), self.obj, self.obj, &result, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(result.real);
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
    RunVM(state, kSumLoop);
}

void BM_Lua_SumLoop(benchmark::State& state)
{
    RunLua(state, "local sum = 0 local i = 0 while i < 10000000 do sum = sum + i i = i + 1 end return sum");
}

void BM_VM_Fib27(benchmark::State& state)
{
    Setup();
    InstallFib();
    RunVM(state, kFibMain);
}

void BM_Lua_Fib27(benchmark::State& state)
{
    RunLua(state, "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)");
}

void BM_VM_StringBuild(benchmark::State& state)
{
    RunVM(state, kStringBuild);
}

void BM_Lua_StringBuild(benchmark::State& state)
{
    RunLua(state, "local s = '' local i = 0 while i < 100000 do s = s .. 'x' i = i + 1 end return s");
}

BENCHMARK(BM_VM_SumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_SumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VM_StringBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_StringBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
