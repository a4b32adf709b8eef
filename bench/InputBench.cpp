// Input on an X display (run under Xvfb: DISPLAY must name one): 256
// keyboard_check_direct calls in one step against 256 keyboard_check calls
// (goal: within 20 times), both as a game's loop of bytecode does them (the
// baseline the goal was set against) and as bare builtin calls, with the game
// window focused and with another window focused, with no key held and with
// four held; the load and start of a 90,000-frame recording of the mouse
// and the keyboard (25 minutes at 60 frames a second); and the load and start
// of a 1,000-frame recording of every mouse and the keyboard beside the same
// file with zeros after its frames up to just under 1 GiB unpacked, printed
// at the end with the resident memory each load added at its peak (goals:
// within 10 times, and 64 MB).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
#include "bench/support/FrameTimes.h"
#include "bench/support/Resident.h"
#include "host/window/Window.h"

namespace {

// The runtime's services, the interaction family registered, once.
void StartRuntime()
{
    static const bool started = [] {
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
        IO_Init();
        return true;
    }();
    (void)started;
}

// The game window on the display; false when no window opens there.
bool OpenWindow()
{
    static const bool open = [] {
        StartRuntime();
        g_WindowSettings.offscreen = false;
        g_RunFlag = 1;
        Win32_CreateMainWindow(320, 240);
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

// The benchmark recordings' folder, which the file sandbox lets them be read from and written to.
const std::filesystem::path& RecordingFolder()
{
    static const std::filesystem::path dir = [] {
        const std::filesystem::path made = std::filesystem::temp_directory_path() / "lx_input_bench";
        std::filesystem::create_directories(made);
        FileSandbox_AddPath(&g_FileSandboxRead, made.c_str(), true);
        FileSandbox_AddPath(&g_FileSandboxWrite, made.c_str(), true);
        return made;
    }();
    return dir;
}

// A recording of frames with 'K' held in every one, saved under the name.
std::string Record(const char* name, int32_t flags, int32_t frames)
{
    const std::string path = (RecordingFolder() / name).string();
    g_InputRecorder.StartRecording(flags);
    g_IOFrame.keyHeld[int32_t('K')] = 1;
    for (int32_t frame = 0; frame < frames; ++frame)
        g_InputRecorder.RecordFrame();
    g_IOFrame.keyHeld[int32_t('K')] = 0;
    g_InputRecorder.SaveRecording(path.c_str());
    return path;
}

const std::string& LongRecording()
{
    static const std::string file = Record("long.rec", INPUT_RECORD_MOUSE | INPUT_RECORD_KEYBOARD, 90000);
    return file;
}

void LoadAndStart(benchmark::State& state, const std::string& file)
{
    g_InputRecorder.LoadPlayback(file.c_str());
    g_InputRecorder.StartPlayback();
    if (!g_InputRecorder.playing)
        state.SkipWithError("the recording did not load");
}

void BM_LoadAndStartLongRecording(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window on the X display (DISPLAY)");
        return;
    }
    const std::string& file = LongRecording();
    for (auto _ : state) {
        LoadAndStart(state, file);
        state.PauseTiming();
        g_InputRecorder.Reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_LoadAndStartLongRecording)->Iterations(5)->Unit(benchmark::kMillisecond);

constexpr int32_t kPaddedFrames = 1000;
// Just under 1 GiB unpacked, as the recorder's bound lets a recording be.
constexpr int64_t kPaddedSize = (int64_t(1) << 30) - 4096;

// The 1,000-frame recording's data followed by zeros up to kPaddedSize,
// packed a piece at a time.
std::string PaddedRecording(const std::string& plain)
{
    const std::string path = plain + ".padded";
    std::ifstream in(plain, std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string data(size_t(16) << 20, '\0');
    uLongf size = data.size();
    if (uncompress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) != Z_OK)
        return "";
    data.resize(size);
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    std::vector<Bytef> out(size_t(1) << 20);
    std::ofstream file(path, std::ios::binary);
    const std::vector<Bytef> zeros(size_t(1) << 20, 0);
    int64_t left = kPaddedSize;
    const auto put = [&](const Bytef* bytes, int64_t count, int flush) {
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = uInt(count);
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        left -= count;
    };
    put(reinterpret_cast<const Bytef*>(data.data()), int64_t(data.size()), Z_NO_FLUSH);
    while (left > 0) {
        const int64_t count = std::min<int64_t>(left, int64_t(zeros.size()));
        put(zeros.data(), count, left == count ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&stream);
    return path;
}

FrameTimes g_recordingLoads[2];
int64_t g_recordingPeakGrowth[2];

// range(0) 1: the file with zeros after its frames.
void BM_LoadAndStartRecording1000(benchmark::State& state)
{
    StartRuntime();
    static const std::string plain = Record(
        "frames1000.rec", INPUT_RECORD_MOUSE | INPUT_RECORD_ALL_MICE | INPUT_RECORD_KEYBOARD, kPaddedFrames);
    static const std::string padded = PaddedRecording(plain);
    const bool withZeros = state.range(0) != 0;
    const std::string& file = withZeros ? padded : plain;
    for (auto _ : state) {
        state.PauseTiming();
        Bench_ClearPeakResident();
        const int64_t before = Bench_ResidentBytes("VmRSS:");
        state.ResumeTiming();
        const double start = Bench_Now();
        LoadAndStart(state, file);
        g_recordingLoads[withZeros].Add(Bench_Now() - start, 1);
        state.PauseTiming();
        g_recordingPeakGrowth[withZeros] = std::max(g_recordingPeakGrowth[withZeros],
                                                    Bench_ResidentBytes("VmHWM:") - before);
        if (g_InputRecorder.frameCount != kPaddedFrames)
            state.SkipWithError("the recording's frames are not the 1,000 recorded");
        g_InputRecorder.Reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_LoadAndStartRecording1000)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    const FrameTimes& plain = g_recordingLoads[0];
    const FrameTimes& padded = g_recordingLoads[1];
    if (plain.frames && padded.frames)
        printf("a 1,000-frame recording loaded and started in %.2f ms, with zeros after its frames to 1 GiB in %.2f "
               "ms: ratio %.2f, fastest runs ratio %.2f (goal <= 10); resident memory added at the peak %.1f MB and "
               "%.1f MB (goal <= 64)\n",
               plain.PerFrame() * 1000, padded.PerFrame() * 1000, padded.PerFrame() / plain.PerFrame(),
               padded.best / plain.best, double(g_recordingPeakGrowth[0]) / 1e6,
               double(g_recordingPeakGrowth[1]) / 1e6);
    return 0;
}
