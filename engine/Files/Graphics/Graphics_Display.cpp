#include "Files/Graphics/Graphics_Display.h"

#include <algorithm>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "host/window/Window.h"
#include "host/window/WindowGraphics.h"

using namespace host::d3d11;

GR_DisplaySizes g_Display;

namespace {

constexpr uint32_t kFullscreenStyle = host::WS_POPUP;

// The window code's fullscreen request and pending client size.
void TakeWindowRequest()
{
    g_D3D.fullscreenRequested = g_WindowDisplay.fullscreen;
    if (g_WindowDisplay.requestedWidth > 0 && g_WindowDisplay.requestedHeight > 0) {
        g_Display.pendingWidth = g_WindowDisplay.requestedWidth;
        g_Display.pendingHeight = g_WindowDisplay.requestedHeight;
        g_Display.pendingFromWindow = g_WindowDisplay.resized;
        g_WindowDisplay.requestedWidth = -1;
        g_WindowDisplay.requestedHeight = -1;
    }
}

bool HasPending()
{
    return g_Display.pendingWidth >= 0 && g_Display.pendingHeight >= 0;
}

// Places and sizes the client area. The sizes the window reports for it
// are the engine's own: the one asked for and the one the window took.
void PlaceWindow(host::Window* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_NoteOwnSize(width, height);
    host::Window_SetClientRect(window, x, y, width, height);
    int32_t takenWidth = 0;
    int32_t takenHeight = 0;
    window->GetClientSize(&takenWidth, &takenHeight);
    if (takenWidth != width || takenHeight != height)
        Window_NoteOwnSize(takenWidth, takenHeight);
}

// Centres the window's client area on the monitor.
void CentreWindow(int32_t width, int32_t height)
{
    host::Window* window = g_D3D.window;
    if (!window)
        return;
    int32_t monitorWidth = 0;
    int32_t monitorHeight = 0;
    GR_D3D_GetMonitorSize(&monitorWidth, &monitorHeight);
    PlaceWindow(window, (monitorWidth - width) / 2, (monitorHeight - height) / 2, width, height);
}

// The size limits a game set hold its framed window: the window may take
// another client size than the one it was given, and the display follows
// the window. A minimised window reports none and leaves the size asked.
void TakeWindowClientSize(int32_t* width, int32_t* height)
{
    host::Window* window = g_D3D.window;
    if (!window)
        return;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    window->GetClientSize(&clientWidth, &clientHeight);
    if (clientWidth <= 0 || clientHeight <= 0)
        return;
    *width = clientWidth;
    *height = clientHeight;
}

// The windowed display at the size the window took, when the limits gave it
// another than the one centred: the window is centred again at its size.
void FollowWindowSize(int32_t width, int32_t height)
{
    int32_t takenWidth = width;
    int32_t takenHeight = height;
    TakeWindowClientSize(&takenWidth, &takenHeight);
    if (takenWidth == width && takenHeight == height)
        return;
    GR_DisplaySizes& display = g_Display;
    display.maxWidth = display.rememberedWidth = takenWidth;
    display.maxHeight = display.rememberedHeight = takenHeight;
    GR_D3D_CreateSwapChain(g_D3D.window, takenWidth, takenHeight, g_D3D.flags);
    CentreWindow(takenWidth, takenHeight);
}

void SetWindowStyle(uint32_t style)
{
    if (host::Window* window = g_D3D.window)
        window->SetStyle(style);
}

void ResetWindowed(bool restyle)
{
    GR_DisplaySizes& display = g_Display;
    if (restyle) {
        g_WindowDisplay.inTransition = true;
        SetWindowStyle(Window_WindowedStyle());
    }
    Window_SharedFlags.fullscreen = 0;
    Window_SendIcons(g_D3D.window);
    int32_t width = display.rememberedWidth;
    int32_t height = display.rememberedHeight;
    if (HasPending()) {
        width = display.rememberedWidth = display.displayWidth = display.pendingWidth;
        height = display.rememberedHeight = display.displayHeight = display.pendingHeight;
    }
    if (!display.sizeUnchanged) {
        display.displayWidth = width;
        display.displayHeight = height;
    }
    // The screen texture is made at the maximum display size and copied whole
    // to the back buffer, so a window allows none larger than itself: back
    // from fullscreen, where the size reads unchanged, the monitor's would
    // leave the frame in a corner of the texture, shrunk into the window's.
    display.maxWidth = width;
    display.maxHeight = height;
    GR_D3D_CreateSwapChain(g_D3D.window, width, height, g_D3D.flags);
    if (!display.sizeUnchanged)
        g_pDebugConsole->Output("Resizing window...");
    // Back from fullscreen the frame comes back around the windowed size.
    if (!display.sizeUnchanged || restyle) {
        CentreWindow(width, height);
        FollowWindowSize(width, height);
    }
    g_WindowDisplay.inTransition = false;
}

void ResetFullscreen(bool keep)
{
    GR_DisplaySizes& display = g_Display;
    if (!keep) {
        Window_SharedFlags.fullscreen = 1;
        SetWindowStyle(kFullscreenStyle);
        GR_D3D_GetMonitorSize(&display.displayWidth, &display.displayHeight);
        display.maxWidth = display.desktopWidth = display.displayWidth;
        display.maxHeight = display.desktopHeight = display.displayHeight;
    }
    if (HasPending() && !keep) {
        display.rememberedWidth = display.pendingWidth;
        display.rememberedHeight = display.pendingHeight;
    }
    if (!display.sizeUnchanged)
        g_pDebugConsole->Output("Resizing fullscreen window...");
    // The frame-less window covers the monitor also when the back buffer
    // keeps its size: nothing else moves it there.
    if (!keep)
        CentreWindow(display.displayWidth, display.displayHeight);
    GR_D3D_CreateSwapChain(g_D3D.window, display.displayWidth, display.displayHeight, g_D3D.flags);
}

}  // namespace

int32_t GR_D3D_GetDesktopWidth()
{
    return g_Display.desktopWidth;
}

int32_t GR_D3D_GetDesktopHeight()
{
    return g_Display.desktopHeight;
}

int32_t GR_D3D_GetMaxDisplayWidth()
{
    return g_Display.maxWidth;
}

int32_t GR_D3D_GetMaxDisplayHeight()
{
    return g_Display.maxHeight;
}

void Graphics_GetScreenSize(int32_t* width, int32_t* height)
{
    *width = g_Display.screenWidth;
    *height = g_Display.screenHeight;
}

void Graphics_SetDisplaySize(int32_t width, int32_t height)
{
    width = std::min(width, g_Display.maxWidth);
    height = std::min(height, g_Display.maxHeight);
    if (width == g_Display.screenWidth && height == g_Display.screenHeight)
        return;
    g_Display.screenWidth = width;
    g_Display.screenHeight = height;
    if (GR_D3D_HasDevice()) {
        VertexBuilder_Flush();
        Graphics_SetViewport(0, 0, width, height);
    }
    Graphics_SetView(0.0f, 0.0f, float(width), float(height), 0.0f);
}

void Graphics_ApplyWindowSize()
{
    TakeWindowRequest();
    host::Window* window = g_D3D.window;
    if (g_D3D.fullscreenRequested || g_D3D.fullscreenActive || !HasPending() || !window)
        return;
    // A size the window reported is its own already: set again while the
    // user goes on dragging the frame, it would pull the frame back.
    if (!g_Display.pendingFromWindow) {
        int32_t x = 0;
        int32_t y = 0;
        window->GetClientPosition(&x, &y);
        // The client area stays in place: moved by the frame at each resize, the window would creep.
        PlaceWindow(window, x, y, g_Display.pendingWidth, g_Display.pendingHeight);
        TakeWindowClientSize(&g_Display.pendingWidth, &g_Display.pendingHeight);
    }
    Graphics_SetDisplaySize(g_Display.pendingWidth, g_Display.pendingHeight);
}

bool Graphics_ResetDisplay()
{
    Surface_FreeAll();
    GR_D3D_ResetDisplayMode();
    GR_D3D_Clear(0, 1.0f, 7);
    if (g_GameVersion2)
        g_RenderStateManager.FlushAll();
    else
        Graphics_ResetRenderState();
    return true;
}

void GR_D3D_ResetDisplayMode()
{
    TakeWindowRequest();
    GR_DisplaySizes& display = g_Display;
    const bool requested = g_D3D.fullscreenRequested;
    const bool active = g_D3D.fullscreenActive;
    g_D3DPacing.revertedToSleep = false;
    bool restyle = active;
    bool keep = requested && active;
    if (!requested && display.savedWidth >= 0) {
        if (!HasPending()) {
            display.pendingWidth = display.savedWidth;
            display.pendingHeight = display.savedHeight;
        }
        display.savedWidth = display.savedHeight = -1;
        restyle = true;
        keep = false;
    }
    const bool targetPending = HasPending() && !keep;
    const int32_t targetWidth = targetPending ? display.pendingWidth : display.displayWidth;
    const int32_t targetHeight = targetPending ? display.pendingHeight : display.displayHeight;
    display.sizeUnchanged = keep || (targetWidth == display.displayWidth && targetHeight == display.displayHeight);
    if (requested)
        ResetFullscreen(keep);
    else
        ResetWindowed(restyle);
    display.sizeUnchanged = false;
    GR_D3D_RecreateScreenTexture();
    Graphics_SetDisplaySize(display.displayWidth, display.displayHeight);
    GR_D3D_Clear(0, 1.0f, 7);
    if (!keep)
        display.pendingWidth = display.pendingHeight = -1;
}

void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!GR_D3D_HasDevice())
        return;
    VertexBuilder_Flush();
    g_Display.viewport = {float(x), float(y), float(width), float(height), 0.0f, 1.0f};
    GR_D3D_SetViewport(x, y, width, height);
    Graphics_MarkViewChanged();
}

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    g_Display.d3dViewport = {float(x), float(y), float(width), float(height), 0.0f, 1.0f};
    if (!GR_D3D_HasDevice())
        return;
    g_D3D.context->RSSetViewports(1, &g_Display.d3dViewport);
    const D3D11_RECT scissor = {x, y, x + width, y + height};
    g_D3D.context->RSSetScissorRects(1, &scissor);
}

int32_t GR_D3D_GetCursorX()
{
    int32_t x = 0;
    int32_t y = 0;
    if (host::Window* window = Window_Handle())
        window->GetCursorScreenPosition(&x, &y);
    return x;
}

int32_t GR_D3D_GetCursorY()
{
    int32_t x = 0;
    int32_t y = 0;
    if (host::Window* window = Window_Handle())
        window->GetCursorScreenPosition(&x, &y);
    return y;
}

void GR_D3D_SetCursorPos(int32_t x, int32_t y)
{
    host::Window* window = Window_Handle();
    if (window && Window_SharedFlags.focus)
        window->SetCursorScreenPosition(x, y);
}

void Graphics_RequestDisplayReset(int32_t aaLevel, bool vsync)
{
    const int32_t level = aaLevel & 0xFF;
    g_D3D.aaLevel = level != 0 && (uint32_t(level) & g_D3D.aaMask) != 0 ? level : 0;
    GR_D3D_SetVSync(vsync);
    g_WindowDisplay.resetCountdown = 1;
}
