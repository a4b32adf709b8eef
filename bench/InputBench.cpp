// Input on an X display (run under Xvfb: DISPLAY must name one), the game
// window with the focus: 256 keyboard_check_direct calls in one step against
// 256 keyboard_check calls (goal: within 20 times, the step's own update
// taken off both), with no key held and with four held; and the load
// and start of a 90,000-frame recording of the mouse and the keyboard (25
// minutes at 60 frames a second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Function/Interaction/Interaction_Register.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Input/InputRecorder.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Win32/RunnerServices.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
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
        InitInteractionFunctions();
        g_WindowSettings.offscreen = false;
        g_RunFlag = 1;
        Win32_CreateMainWindow(320, 240);
        IO_Init();
        host::Window* window = Window_Handle();
        if (!window || window->IsOffscreen())
            return false;
        // The player's game window has the focus.
        window->Show(host::SW_SHOW);
        for (int i = 0; i < 500 && !window->IsActive(); ++i) {
            window->SetFocus();
            ProcessMessages();
        }
        return window->IsActive();
    }();
    return open;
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

void KeyboardStep(benchmark::State& state, const char* name)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window on the X display (DISPLAY)");
        return;
    }
    const bool held = state.range(0) != 0;
    if (held && std::system("xdotool keydown a s d f") != 0) {
        state.SkipWithError("xdotool could not hold keys");
        return;
    }
    int32_t function = -1;
    Function_Find(name, &function);
    RValue codes[256];
    for (int32_t code = 0; code < 256; ++code)
        RValue_SetReal(&codes[code], code);
    for (auto _ : state) {
        IO_Update();
        CheckEveryCode(function, codes);
    }
    if (held && std::system("xdotool keyup a s d f") != 0)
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
    KeyboardStep(state, "keyboard_check");
}
BENCHMARK(BM_KeyboardCheck256)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeyboardCheckDirect256(benchmark::State& state)
{
    KeyboardStep(state, "keyboard_check_direct");
}
BENCHMARK(BM_KeyboardCheckDirect256)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
