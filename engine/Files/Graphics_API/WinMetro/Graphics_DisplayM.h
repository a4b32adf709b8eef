// The Direct3D 11 device, its immediate context and the swap chain of the
// game window; the frame brackets and the present pass.
//
// Every frame is drawn into the screen texture; the present pass copies it
// to the back buffer just before presenting.
#pragma once

#include <cstdint>

#include "host/d3d11/D3D11.h"

namespace host {
class Window;
}

struct TexturePage;

// Creation flags (from the game's options).
constexpr uint32_t GR_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t GR_FLAG_VSYNC = 0x2;
constexpr uint32_t GR_FLAG_INTERPOLATE = 0x8;
constexpr uint32_t GR_FLAG_APP_SURFACE = 0x10;
constexpr uint32_t GR_FLAG_SHOW_ONCE = 0x4000;

// Frames of the wait-time ring.
constexpr int32_t GR_VSYNC_RING = 60;

struct GR_D3D_State {
    host::d3d11::ID3D11Device* device = nullptr;
    host::d3d11::ID3D11DeviceContext* context = nullptr;
    host::d3d11::D3D_FEATURE_LEVEL featureLevel = host::d3d11::D3D_FEATURE_LEVEL_11_0;
    host::d3d11::D3D_DRIVER_TYPE driverType = host::d3d11::D3D_DRIVER_TYPE_HARDWARE;
    host::d3d11::IDXGISwapChain* swapChain = nullptr;
    host::d3d11::ID3D11Texture2D* backBuffer = nullptr;
    host::d3d11::ID3D11RenderTargetView* backBufferView = nullptr;
    host::Window* window = nullptr;
    uint32_t flags = 0;
    int32_t backBufferWidth = 0;
    int32_t backBufferHeight = 0;
    bool ready = false;
    bool deviceLost = false;
    bool resizing = false;
    host::d3d11::DXGI_ADAPTER_DESC adapterDesc = {};
    bool fullscreenRequested = false;
    bool fullscreenActive = false;
    bool vsync = false;
    int32_t aaLevel = 0;
    uint32_t aaMask = 0;
    bool interpolate = false;
    bool appSurfaceFlag = false;
    float refreshRate = 60.0f;
    float compositionRate = 60.0f;
    bool inScene = false;
    // The 1 x 1 opaque white texture page; -1 and null when there is none.
    int32_t whitePage = -1;
    TexturePage* whitePageRecord = nullptr;
    // Microseconds the last present took, less its pacing wait.
    int64_t presentTime = 0;
};
extern GR_D3D_State g_D3D;

// Frame pacing.
struct GR_D3D_Pacing {
    int64_t last = -1;
    int64_t previous = -1;
    int64_t drift = 0;
    int64_t waits[GR_VSYNC_RING] = {};
    int32_t writePos = 0;
    int32_t readPos = 0;
    int32_t longWaits = 0;
    // The index of the monitor last seen holding the window; -1 before the first present.
    int32_t monitor = -1;
    bool revertedToSleep = false;
};
extern GR_D3D_Pacing g_D3DPacing;

// What the frame timing of the runner tells the pacing.
struct GR_FrameTiming {
    // display_set_timing_method: sleep-based timing.
    bool sleepTiming = false;
    // The game's target frames per second.
    double targetFPS = 60.0;
    // Vertical blanks this frame should take (0: none).
    int32_t vsyncFrames = 0;
    // Set by the runner when the window should be shown at the next present.
    bool showWindow = false;
};
extern GR_FrameTiming g_FrameTiming;

// Starts the offscreen device's driver on a thread of its own when the game
// window will have no context of its own; GR_D3D_Init takes it over.
void GR_D3D_PrepareDevice(bool offscreen);
// Start-up: device, render states, clear, view and the white page.
bool GR_D3D_Init(host::Window* window, int32_t width, int32_t height, uint32_t flags);
bool GR_D3D_CreateDevice(host::Window* window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_CreateSwapChain(host::Window* window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_RecreateDevice();
void GR_D3D_DestroyDevice();
void GR_D3D_Shutdown();

bool Start_Frame();
bool End_Frame(bool present);
void GR_D3D_BeginScene();
void GR_D3D_EndScene();
bool GR_D3D_Present();
bool GR_D3D_WaitForVSync();
void GR_D3D_DrawScreenToBackBuffer();

void GR_D3D_SetAALevel(int32_t samples);
void GR_D3D_SetVSync(bool vsync);
bool GR_D3D_ShadersSupported();
void GR_D3D_PrepareForDialog();
void GR_D3D_AfterGraphicsInit();
void GR_D3D_BeforeShutdown();

// True while a device exists.
inline bool GR_D3D_HasDevice()
{
    return g_D3D.device != nullptr;
}
