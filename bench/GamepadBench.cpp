// The mapping parser on SDL2's own mappings beside SDL2 adding the same text
// (goal: ratio 1), and the per-frame poll of twelve virtual pads (µs per frame).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Input/Gamepad.h"
#include "Files/Input/GamepadDevice.h"
#include "Files/Input/GamepadMapping.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Win32/RunnerServices.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "host/input/Input.h"
#include "host/window/Window.h"

namespace {

// Built on the first call and kept for the rest of the process. That first call also starts the
// memory manager, the consoles and host input, so each benchmark here calls this before anything
// else.
const std::string& SdlMappings()
{
    static const std::string text = [] {
        MemoryManager_Init();
        // Static because the two console globals still point at it after this initialiser returns.
        static DummyConsole quiet;
        g_pDebugConsole = &quiet;
        g_pOutputConsole = &quiet;
        host::Input_Start();
        // SDL2 adds only lines that name its platform: every line names it.
        const std::string lines = host::Input_ControllerMappings();
        std::string withPlatform;
        size_t start = 0;
        // Takes the text between newlines. Characters after the last newline are not copied.
        for (size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', start)) {
            withPlatform += lines.substr(start, end - start);
            // The separating comma is added only where the line lacks one: "a:b0," becomes
            // "a:b0,platform:Linux," and "a:b0" becomes the same.
            withPlatform += withPlatform.back() == ',' ? "platform:Linux,\n" : ",platform:Linux,\n";
            start = end + 1;
        }
        return withPlatform;
    }();
    return text;
}

// The database keeps every mapping: a fixed number of rounds bounds its growth.
void BM_ParseText(benchmark::State& state)
{
    const std::string& text = SdlMappings();
    for (auto _ : state)
        benchmark::DoNotOptimize(GamepadMapping_ParseText(text.data(), int32_t(text.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseText)->Iterations(40)->Unit(benchmark::kMicrosecond);

void BM_SdlAddMappings(benchmark::State& state)
{
    const std::string& text = SdlMappings();
    // Each pass opens a new stream over the same text, since the final argument of 1 has SDL close
    // the stream after reading it.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text.data(), int(text.size())), 1));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SdlAddMappings)->Iterations(40)->Unit(benchmark::kMicrosecond);

SDL_VirtualJoystickDesc Describe(uint16_t vendor, uint16_t product, bool xinput)
{
    SDL_VirtualJoystickDesc desc;
    // Fields not set below stay zero, so the second kind of pad carries no type and no axis or
    // button masks.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "Bench Pad";
    if (xinput) {
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // One bit for each axis: six axes give (1 << 6) - 1 = 0x3F.
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    } else {
        desc.naxes = 6;
        desc.nbuttons = 16;
        desc.nhats = 1;
    }
    return desc;
}

// Four XInput-class pads and eight others, every slot connected.
void BM_GamepadUpdate(benchmark::State& state)
{
    // Called for its start-up work alone; the text is not used here.
    SdlMappings();
    Runner_RecordMainThread();
    Runner_InstallServices();
    g_WindowSettings.offscreen = true;
    g_WindowSettings.featureFlags = WINDOW_FEATURE_XINPUT;
    XInput_Load();
    std::vector<SDL_Joystick*> sticks;
    // Pads 0 to 3 share one vendor and product pair; pads 4 to 11 get products 0x0404 to 0x040B.
    for (uint16_t i = 0; i < 12; ++i) {
        const SDL_VirtualJoystickDesc desc = i < 4 ? Describe(0x045E, 0x028E, true)
                                                   : Describe(0x1209, 0x0400 + i, false);
        sticks.push_back(SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc)));
    }
    g_RunFlag = 1;
    Win32_CreateMainWindow(320, 240);
    Window_Handle()->InputActivate(true);
    ProcessMessages();
    // The first update runs before timing, so the loop below measures polling of pads already
    // connected.
    Gamepad_Update();
    int32_t connected = 0;
    for (GamepadDevice* pad : g_Gamepads)
        connected += pad->connected ? 1 : 0;
    // After the error the timed loop runs no passes, but the clean-up below still happens.
    if (connected != 12)
        state.SkipWithError("not every pad connected");
    for (auto _ : state)
        Gamepad_Update();
    Gamepad_Shutdown();
    Win32_DestroyWindow(Window_Handle());
    for (SDL_Joystick* stick : sticks)
        SDL_JoystickClose(stick);
    // Detaching moves later devices down, so index 0 is taken each time. The library may call this
    // function again to settle its iteration count, and the next call attaches twelve new pads.
    while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(0))
        SDL_JoystickDetachVirtual(0);
}
BENCHMARK(BM_GamepadUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
