// Input on an X display (run under Xvfb: DISPLAY must name one): 256
// keyboard_check_direct calls in one step against 256 keyboard_check calls
// (goal: within 20 times), both as a game's loop of bytecode does them (the
// baseline the goal was set against) and as bare builtin calls, with the game
// window focused and with another window focused, with no key held and with
// four held; and the load and start of a 90,000-frame recording of the mouse
// and the keyboard (25 minutes at 60 frames a second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "Files/Function/Interaction/Interaction_Register.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Input/InputRecorder.h"
#include "Files/Variable/Variable_Rows.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Win32/RunnerServices.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "bench/support/BenchBytecode.h"
#include "host/window/Window.h"

namespace {

// The game window on the display, the interaction family registered; false
// when no window opens there.
bool OpenWindow()
{
    static const bool open = [] {
        MemoryManager_Init();
        static DummyConsole quiet;
        g_pDebugConsole = &quiet;
        g_pOutputConsole = &quiet;
        Runner_RecordMainThread();
        Runner_InstallServices();
        g_pGlobalContainer = new GCObjectContainer();
        Variable_InitNameTables(0, 0, 0);
        Variable_BuiltIn_Init();
        Variable_CreateGlobalObject(8);
        Variable_InitGlobalMarks();
        g_VarMaxLocals = 8;
        InitInteractionFunctions();
        g_WindowSettings.offscreen = false;
        g_RunFlag = 1;
        Win32_CreateMainWindow(320, 240);
        IO_Init();
        host::Window* window = Window_Handle();
        if (!window || window->IsOffscreen())
            return false;
        window->Show(host::SW_SHOW);
        return true;
    }();
    return open;
}

// The game window, or another window beside it, takes the focus; false when it does not come.
bool FocusGame(bool game)
{
    static host::Window* other = [] {
        host::WindowCreateInfo info;
        info.x = 400;
        info.width = 100;
        info.height = 100;
        info.procedure = [](host::Window*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
        host::Window* window = host::CreateWindow(info);
        window->Show(host::SW_SHOW);
        return window;
    }();
    host::Window* window = Window_Handle();
    for (int i = 0; i < 500 && window->IsActive() != game; ++i) {
        (game ? window : other)->SetFocus();
        ProcessMessages();
    }
    return window->IsActive() == game;
}

// A game's loop: local 1 runs over the 256 codes, each asked of the builtin.
std::string GameLoop(const char* name)
{
    return std::string(R"(
    push.d 0
    conv.d.v
    pop.v.v -7 1
loop:
    pushl 1
    push.d 256
    set.d.v 1
    bf done
    pushl 1
    call )") +
        name + R"( 1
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
}

// Every code once, as a step asking about the whole keyboard does.
void CheckEveryCode(int32_t function, RValue* codes)
{
    RValue result;
    for (int32_t code = 0; code < 256; ++code) {
        RValue* argument = &codes[code];
        Builtin_Call(nullptr, nullptr, &result, 1, function, &argument);
    }
    benchmark::DoNotOptimize(result);
}

// Keys held by xdotool for the life of one run; false when it could not.
bool HoldKeys(bool down)
{
    return std::system(down ? "xdotool keydown a s d f" : "xdotool keyup a s d f") == 0;
}

// Steps of 256 calls of the builtin: range(0) the game window has the focus,
// range(1) four keys are held; a game's loop of bytecode, or bare calls.
void KeyboardStep(benchmark::State& state, const char* name, bool game)
{
    if (!OpenWindow() || !FocusGame(state.range(0) != 0)) {
        state.SkipWithError("no window with the focus asked for on the X display (DISPLAY)");
        return;
    }
    const bool held = state.range(1) != 0;
    if (held && !HoldKeys(true)) {
        state.SkipWithError("xdotool could not hold keys");
        return;
    }
    int32_t function = -1;
    Function_Find(name, &function);
    RValue codes[256];
    for (int32_t code = 0; code < 256; ++code)
        RValue_SetReal(&codes[code], code);
    std::unique_ptr<CCode> loop(Bench_MakeCode(GameLoop(name)));
    RValue self;
    RValue_NewStruct(&self);
    for (auto _ : state) {
        IO_Update();
        if (!game) {
            CheckEveryCode(function, codes);
            continue;
        }
        RValue result;
        VM_Exec(loop.get(), self.obj, self.obj, &result, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
    if (held && !HoldKeys(false))
        state.SkipWithError("xdotool could not let the keys go");
}

// The step's own input update, which both loops below carry.
void BM_StepAlone(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window on the X display (DISPLAY)");
        return;
    }
    for (auto _ : state)
        IO_Update();
}
BENCHMARK(BM_StepAlone)->Unit(benchmark::kMicrosecond);

void BM_KeyboardCheck256(benchmark::State& state)
{
    KeyboardStep(state, "keyboard_check", false);
}
BENCHMARK(BM_KeyboardCheck256)->ArgsProduct({{1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_KeyboardCheckDirect256(benchmark::State& state)
{
    KeyboardStep(state, "keyboard_check_direct", false);
}
BENCHMARK(BM_KeyboardCheckDirect256)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_GameKeyboardCheck256(benchmark::State& state)
{
    KeyboardStep(state, "keyboard_check", true);
}
BENCHMARK(BM_GameKeyboardCheck256)->ArgsProduct({{1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_GameKeyboardCheckDirect256(benchmark::State& state)
{
    KeyboardStep(state, "keyboard_check_direct", true);
}
BENCHMARK(BM_GameKeyboardCheckDirect256)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The recording is made once, 'K' held in every frame, into a folder of its own.
const std::string& LongRecording()
{
    static const std::string file = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lx_input_bench";
        std::filesystem::create_directories(dir);
        FileSandbox_AddPath(&g_FileSandboxRead, dir.c_str(), true);
        FileSandbox_AddPath(&g_FileSandboxWrite, dir.c_str(), true);
        const std::string path = (dir / "long.rec").string();
        g_InputRecorder.StartRecording(INPUT_RECORD_MOUSE | INPUT_RECORD_KEYBOARD);
        g_IOFrame.keyHeld[int32_t('K')] = 1;
        for (int32_t frame = 0; frame < 90000; ++frame)
            g_InputRecorder.RecordFrame();
        g_IOFrame.keyHeld[int32_t('K')] = 0;
        g_InputRecorder.SaveRecording(path.c_str());
        return path;
    }();
    return file;
}

void BM_LoadAndStartLongRecording(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window on the X display (DISPLAY)");
        return;
    }
    const std::string& file = LongRecording();
    for (auto _ : state) {
        g_InputRecorder.LoadPlayback(file.c_str());
        g_InputRecorder.StartPlayback();
        if (!g_InputRecorder.playing)
            state.SkipWithError("the recording did not load");
        state.PauseTiming();
        g_InputRecorder.Reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_LoadAndStartLongRecording)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
