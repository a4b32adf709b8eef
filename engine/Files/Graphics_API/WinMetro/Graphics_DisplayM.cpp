/*
 * Brings up, resizes, rebuilds and tears down the Direct3D 11 device and its swap chain, with the
 * results kept in the shared g_D3D and g_Display. GR_D3D_Init calls GR_D3D_CreateDevice, which
 * makes the device first, then the swap chain and back buffer view, and last the objects that live
 * on the device. Window, flags and back buffer size are stored on the way, so
 * GR_D3D_RecreateDevice can repeat these steps after a device loss without arguments. Release runs
 * the other way: surfaces and device objects go before the context and the device.
 */
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"

#include <algorithm>
#include <memory>

#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/ShaderM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Platform/Console.h"
#include "Window/Window.h"
#include "host/window/WindowGraphics.h"

using namespace host::d3d11;

GR_D3D_State g_D3D;

namespace {

constexpr uint32_t kAllDirtyBits = 0x7FFF;

// The GL context of the game window, kept while the graphics run; null when
// the device draws offscreen.
host::WindowGLContext g_WindowContext;
host::Window* g_WindowContextOwner = nullptr;

// Caches one context per window pointer. The owner is stored before the attempt, so a failed
// creation is remembered too: later calls for the same window return null without trying or
// printing again. A null window also gives null.
GLContext* WindowContext(host::Window* window)
{
    if (window != g_WindowContextOwner) {
        g_WindowContext.reset();
        g_WindowContextOwner = window;
        if (window && !window->IsOffscreen()) {
            g_WindowContext = host::Window_CreateGLContext(window);
            if (!g_WindowContext)
                g_pErrorConsole->Output("The window has no OpenGL 4.5 core context: frames are drawn offscreen\n");
        }
    }
    return g_WindowContext.get();
}

// Tries the hardware driver, then WARP, and keeps the first that succeeds. When both fail it
// returns false, and the callers stop before they touch the swap chain.
bool CreateDeviceAndContext(host::Window* window)
{
    static constexpr D3D_FEATURE_LEVEL kLevels[] = {
        D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
        D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    g_D3D.deviceLost = false;
    GLContext* context = WindowContext(window);
    HRESULT result = E_FAIL;
    for (D3D_DRIVER_TYPE type : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
        result = D3D11CreateDevice(context, type, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 7, &g_D3D.device,
                                   &g_D3D.featureLevel, &g_D3D.context);
        // Runtimes that don't know feature level 11_1 reject the whole list with E_INVALIDARG, so
        // the second call passes the same array from its second entry: six levels, starting at
        // 11_0.
        if (result == E_INVALIDARG)
            result = D3D11CreateDevice(context, type, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels + 1, 6, &g_D3D.device,
                                       &g_D3D.featureLevel, &g_D3D.context);
        if (SUCCEEDED(result)) {
            g_D3D.driverType = type;
            break;
        }
    }
    GR_D3D_CHECK(result, "");
    if (FAILED(result))
        return false;
    g_pDebugConsole->Output(g_D3D.driverType == D3D_DRIVER_TYPE_HARDWARE ? "DirectX11: Using hardware device\n"
                                                                         : "DirectX11: Using warp device\n");
    return true;
}

void ReadAdapter()
{
    IDXGIDevice* dxgiDevice = nullptr;
    IDXGIAdapter* adapter = nullptr;
    GR_D3D_CHECK(g_D3D.device->QueryInterface(&dxgiDevice), "GR_D3D_Device->QueryInterface");
    if (dxgiDevice)
        GR_D3D_CHECK(dxgiDevice->GetAdapter(&adapter), "pDXGIDevice->GetAdapter");
    if (adapter) {
        GR_D3D_CHECK(adapter->GetDesc(&g_D3D.adapterDesc), "pDXGIAdapter->GetDesc");
        IDXGIOutput* output = nullptr;
        DXGI_OUTPUT_DESC outputDesc;
        if (SUCCEEDED(adapter->EnumOutputs(0, &output)) && SUCCEEDED(output->GetDesc(&outputDesc))) {
            // The right and bottom edges serve as the desktop size: an output spanning 0,0 to
            // 1920,1080 gives 1920 x 1080. With no output the earlier sizes stay.
            g_Display.desktopWidth = outputDesc.DesktopCoordinates.right;
            g_Display.desktopHeight = outputDesc.DesktopCoordinates.bottom;
        }
        GR_D3D_Release(output);
    }
    GR_D3D_Release(adapter);
    GR_D3D_Release(dxgiDevice);
}

const char* const kOccluded = "Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n";

void CreateNewSwapChain(host::Window* window, int32_t width, int32_t height)
{
    // Unbinding the targets and flushing lets Direct3D 11 finish the deferred destruction of an
    // earlier swap chain, which could otherwise still hold the window.
    g_D3D.context->OMSetRenderTargets(0, nullptr, nullptr);
    g_D3D.context->Flush();
    ReadAdapter();
    IDXGIDevice* dxgiDevice = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIFactory* factory = nullptr;
    GR_D3D_CHECK(g_D3D.device->QueryInterface(&dxgiDevice), "GR_D3D_Device->QueryInterface");
    if (dxgiDevice)
        GR_D3D_CHECK(dxgiDevice->GetAdapter(&adapter), "pDXGIDevice->GetAdapter");
    if (adapter)
        GR_D3D_CHECK(adapter->GetParent(&factory), "pDXGIAdapter->GetParent");
    if (factory) {
        DXGI_SWAP_CHAIN_DESC desc = {};
        desc.BufferDesc = {uint32_t(width), uint32_t(height), {0, 1}, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 0};
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = window;
        desc.Windowed = !g_D3D.fullscreenRequested;
        desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
        const HRESULT result = factory->CreateSwapChain(g_D3D.device, &desc, &g_D3D.swapChain);
        GR_D3D_CHECK(result, "pDXGIFactory->CreateSwapChain");
        // DXGI_STATUS_OCCLUDED is a success code, so a check for failure doesn't catch it and it
        // needs its own test. fullscreenRequested stays set while fullscreenActive turns false,
        // which keeps the wish apart from the real state.
        if (g_D3D.fullscreenRequested && result == DXGI_STATUS_OCCLUDED) {
            g_pDebugConsole->Output("%s", kOccluded);
            g_D3D.fullscreenActive = false;
        } else {
            g_D3D.fullscreenActive = g_D3D.fullscreenRequested;
        }
        // Stops DXGI from switching to full screen by itself on Alt+Enter, which would leave
        // fullscreenActive out of step.
        factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
    }
    GR_D3D_Release(factory);
    GR_D3D_Release(adapter);
    GR_D3D_Release(dxgiDevice);
}

// false when the device was lost and has been rebuilt.
bool ResizeSwapChain(int32_t width, int32_t height)
{
    g_pDebugConsole->Output("Resizing swap chain...\n");
    g_D3D.resizing = true;
    g_D3D.context->OMSetRenderTargets(0, nullptr, nullptr);
    // ResizeBuffers fails while references to the back buffer remain, so the view and the texture
    // go first; MakeBackBufferView fetches them again.
    GR_D3D_Release(g_D3D.backBufferView);
    GR_D3D_Release(g_D3D.backBuffer);
    HRESULT result = g_D3D.swapChain->ResizeBuffers(2, uint32_t(width), uint32_t(height), DXGI_FORMAT_B8G8R8A8_UNORM,
                                                    0);
    if (SUCCEEDED(result)) {
        if (g_D3D.fullscreenRequested) {
            const HRESULT switched = g_D3D.swapChain->SetFullscreenState(true, nullptr);
            g_D3D.fullscreenActive = switched != DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
            if (!g_D3D.fullscreenActive)
                g_pDebugConsole->Output("%s", kOccluded);
        } else {
            g_D3D.swapChain->SetFullscreenState(false, nullptr);
            g_D3D.fullscreenActive = false;
        }
        // A full screen switch can change the output mode, so the buffers are resized once more to
        // match it. This second result replaces the first for the checks below.
        result = g_D3D.swapChain->ResizeBuffers(2, uint32_t(width), uint32_t(height), DXGI_FORMAT_B8G8R8A8_UNORM, 0);
    }
    g_D3D.resizing = false;
    if (result == DXGI_ERROR_DEVICE_REMOVED) {
        // The rebuild uses the size and flags that GR_D3D_CreateSwapChain has just stored. When it
        // succeeds, the back buffer and its view are already made, so false tells the caller not
        // to make them again.
        GR_D3D_RecreateDevice();
        return false;
    }
    GR_D3D_CHECK(result, "");
    return true;
}

void MakeBackBufferView()
{
    GR_D3D_CHECK(g_D3D.swapChain->GetBuffer(0, &g_D3D.backBuffer), "g_SwapChain->GetBuffer");
    if (!g_D3D.backBuffer)
        return;
    GR_D3D_CHECK(g_D3D.device->CreateRenderTargetView(g_D3D.backBuffer, nullptr, &g_D3D.backBufferView),
                 "GR_D3D_Device->CreateRenderTargetView");
    D3D11_TEXTURE2D_DESC desc;
    g_D3D.backBuffer->GetDesc(&desc);
    GR_D3D_SetViewport(0, 0, int32_t(desc.Width), int32_t(desc.Height));
    g_D3D.context->OMSetRenderTargets(1, &g_D3D.backBufferView, nullptr);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (g_D3D.backBufferView)
        g_D3D.context->ClearRenderTargetView(g_D3D.backBufferView, black);
}

// Sample counts that have a quality level for both the colour and the depth format.
uint32_t SupportedAAMask()
{
    uint32_t mask = 0;
    for (uint32_t samples : {2u, 4u, 8u, 16u}) {
        uint32_t colour = 0;
        uint32_t depth = 0;
        GR_D3D_CHECK(g_D3D.device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, samples, &colour),
                     "GR_D3D_Device->CheckMultisampleQualityLevels");
        GR_D3D_CHECK(g_D3D.device->CheckMultisampleQualityLevels(DXGI_FORMAT_D24_UNORM_S8_UINT, samples, &depth),
                     "GR_D3D_Device->CheckMultisampleQualityLevels");
        // Sample counts are powers of two, so each doubles as its own bit: support for 2, 4 and 8
        // but not 16 gives 2 + 4 + 8 = 14.
        if (colour >= 1 && depth >= 1)
            mask |= samples;
    }
    return mask;
}

// The objects every device needs beyond device and swap chain.
void CreateDeviceObjects()
{
    GR_D3D_GetMaxTextureSize();
    GR_D3D_RecreateSpecialTextures();
    GR_D3D_CreateBuiltinShaders();
    Shader_CreateAllObjects();
    // A new device knows none of the state set on the old one, so the state is marked dirty to be
    // applied again.
    g_D3DStateObjects.dirty = kAllDirtyBits;
    g_D3D.ready = true;
    GR_D3D_UnbindAllTextures();
}

void ReleaseDeviceObjects()
{
    GR_D3D_FreeSpecialTextures();
    VertexBuilder_Shutdown();
    VertexBuffer_ReleaseAllGPU();
    Shader_ReleaseAllObjects();
    GR_Texture_FlushAll(true);
    GR_D3D_ReleaseStateObjects();
}

void ReleaseDevice()
{
    GR_D3D_Release(g_D3D.backBufferView);
    GR_D3D_Release(g_D3D.backBuffer);
    GR_D3D_Release(g_D3D.swapChain);
    // Unbinding and flushing come before the context's own release, so that destruction Direct3D
    // 11 has deferred, such as that of the swap chain, is carried out while there is still a
    // context to do it.
    if (g_D3D.context) {
        g_D3D.context->OMSetRenderTargets(0, nullptr, nullptr);
        g_D3D.context->Flush();
    }
    GR_D3D_Release(g_D3D.context);
    GR_D3D_Release(g_D3D.device);
    g_D3D.ready = false;
}

}  // namespace

void GR_D3D_PrepareDevice(bool offscreen)
{
    if (offscreen && !D3D11_PrepareOffscreenDevice())
        g_pErrorConsole->Output("Unable to start the thread that prepares the graphics device; it is made when the "
                                "window opens\n");
}

// A failed device doesn't end this early: the result is kept and returned last, and the flush and
// viewport are skipped through GR_D3D_HasDevice. The device has to come before the view, which
// reads the back buffer size stored during creation.
bool GR_D3D_Init(host::Window* window, int32_t width, int32_t height, uint32_t flags)
{
    if (g_Display.maxWidth <= 0 || g_Display.maxHeight <= 0)
        GR_D3D_GetMonitorSize(&g_Display.maxWidth, &g_Display.maxHeight);
    width = std::min(width, g_Display.maxWidth);
    height = std::min(height, g_Display.maxHeight);
    g_Display.screenWidth = width;
    g_Display.screenHeight = height;
    const bool created = GR_D3D_CreateDevice(window, width, height, flags);
    // A window that got a context of its own leaves the prepared one unused.
    D3D11_DropPreparedDevice();
    Matrix identity;
    Matrix_Identity(&identity);
    Matrix_Set(MATRIX_WORLD, identity);
    GR_Texture_ResetTable();
    g_RenderStateManager.SetDefaults();
    Graphics_ResetRenderState();
    GR_D3D_Clear(0, 1.0f, GR_CLEAR_COLOUR | GR_CLEAR_DEPTH | 0x4);
    if (GR_D3D_HasDevice()) {
        VertexBuilder_Flush();
        Graphics_SetViewport(0, 0, g_D3D.backBufferWidth, g_D3D.backBufferHeight);
    }
    Graphics_SetView(0.0f, 0.0f, float(g_D3D.backBufferWidth), float(g_D3D.backBufferHeight), 0.0f);
    // Made once and kept until GR_D3D_Shutdown sets the index back to -1. The four 0xFF bytes are
    // one pixel with all channels full, so byte order doesn't matter.
    if (g_D3D.whitePage < 0) {
        const uint32_t white = 0xFFFFFFFF;
        g_D3D.whitePage = GR_Texture_CreateFromData(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
        g_D3D.whitePageRecord = GR_Texture_GetPage(g_D3D.whitePage);
    }
    DebugOverlay_Init();
    return created;
}

bool GR_D3D_CreateDevice(host::Window* window, int32_t width, int32_t height, uint32_t flags)
{
    if (flags & GR_FLAG_FULLSCREEN) {
        g_Display.savedWidth = width;
        g_Display.savedHeight = height;
        // Overwrites the parameters, so the steps from here on, swap chain included, use the
        // monitor size; the size asked for is kept in savedWidth and savedHeight.
        GR_D3D_GetMonitorSize(&width, &height);
        g_D3D.backBufferWidth = g_Display.maxWidth = width;
        g_D3D.backBufferHeight = g_Display.maxHeight = height;
        g_D3D.fullscreenRequested = g_D3D.fullscreenActive = true;
        Window_SharedFlags.fullscreen = 1;
    } else {
        // The screen texture is the size of the back buffer it is copied to.
        g_Display.maxWidth = width;
        g_Display.maxHeight = height;
        g_D3D.fullscreenRequested = g_D3D.fullscreenActive = false;
        Window_SharedFlags.fullscreen = 0;
    }
    g_Display.rememberedWidth = width;
    g_Display.rememberedHeight = height;
    g_D3D.aaLevel = 0;
    g_D3D.vsync = (flags & GR_FLAG_VSYNC) != 0;
    if (!CreateDeviceAndContext(window))
        return false;
    GR_D3D_CreateSwapChain(window, width, height, flags);
    CreateDeviceObjects();
    g_D3D.interpolate = (flags & GR_FLAG_INTERPOLATE) != 0;
    g_D3D.appSurfaceFlag = (flags & GR_FLAG_APP_SURFACE) != 0;
    g_D3D.aaMask = SupportedAAMask();
    return true;
}

// Creates the swap chain, or resizes the one in place. Window, flags and size are stored first,
// because a device loss during the resize makes GR_D3D_RecreateDevice read them back.
void GR_D3D_CreateSwapChain(host::Window* window, int32_t width, int32_t height, uint32_t flags)
{
    g_D3D.window = window;
    g_D3D.flags = flags;
    g_D3D.backBufferWidth = g_Display.displayWidth = width;
    g_D3D.backBufferHeight = g_Display.displayHeight = height;
    if (!g_D3D.device) {
        // Nothing refuses the switch: the window alone shows it.
        g_D3D.fullscreenActive = g_D3D.fullscreenRequested;
        return;
    }
    if (!g_D3D.swapChain)
        CreateNewSwapChain(window, width, height);
    else if (!ResizeSwapChain(width, height))
        return;
    if (!g_D3D.swapChain)
        return;
    MakeBackBufferView();
    g_Display.pendingWidth = g_Display.pendingHeight = -1;
}

// Releases what was made on the lost device and repeats the creation from the stored window, size
// and flags, which ReleaseDevice leaves alone. If no device can be made, it returns with ready
// still false.
void GR_D3D_RecreateDevice()
{
    GR_D3D_Release(g_D3D.backBufferView);
    GR_D3D_Release(g_D3D.backBuffer);
    GR_D3D_Release(g_D3D.swapChain);
    Surface_FreeAll();
    ReleaseDeviceObjects();
    ReleaseDevice();
    if (!CreateDeviceAndContext(g_D3D.window))
        return;
    GR_D3D_CreateSwapChain(g_D3D.window, g_D3D.backBufferWidth, g_D3D.backBufferHeight, g_D3D.flags);
    CreateDeviceObjects();
}

void GR_D3D_DestroyDevice()
{
    if (g_D3D.device)
        Surface_FreeAll();
    ReleaseDeviceObjects();
    ReleaseDevice();
    GR_D3D_ResetTargets();
}

// The order matters: surfaces, font and device objects are released while g_D3D still holds the
// device, the GL context goes after the device that was created on it, and the state structs are
// reset last because the releases read them.
void GR_D3D_Shutdown()
{
    g_D3D.whitePage = -1;
    g_D3D.whitePageRecord = nullptr;
    Surface_FreeAll();
    DebugOverlay_ReleaseFont();
    GR_D3D_DestroyDevice();
    D3D11_DropPreparedDevice();
    g_WindowContext.reset();
    g_WindowContextOwner = nullptr;
    // A restart starts afresh, on the window it is given then.
    g_D3D = GR_D3D_State{};
    g_Display = GR_DisplaySizes{};
}

// Accepts a sample count only when the device supports it; anything else becomes 0. The mask test
// alone isn't enough: with a mask of 14, a request for 6 has both its bits set and would pass, so
// the list of single powers of two rejects it.
void GR_D3D_SetAALevel(int32_t samples)
{
    g_D3D.aaLevel = samples != 0 && (g_D3D.aaMask & uint32_t(samples)) == uint32_t(samples) &&
            (samples == 2 || samples == 4 || samples == 8 || samples == 16)
        ? samples
        : 0;
}

void GR_D3D_SetVSync(bool vsync)
{
    // GR_D3D_Present uses this for its interval only when timing is sleep based; otherwise the
    // wait result and vsyncFrames decide.
    g_D3D.vsync = vsync;
}

bool GR_D3D_ShadersSupported()
{
    return true;
}

void GR_D3D_PrepareForDialog() { }

void GR_D3D_AfterGraphicsInit() { }

void GR_D3D_BeforeShutdown() { }
