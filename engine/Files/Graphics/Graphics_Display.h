// The sizes the renderer works with (monitor, desktop, largest allowed back
// buffer, back buffer), window-size and fullscreen changes, and the
// viewport with its scissor rectangle.
#pragma once

#include <cstdint>

#include "Files/Graphics/Graphics_Monitor.h"
#include "host/d3d11/D3D11.h"

struct GR_DisplaySizes {
    int32_t monitorWidth = 0;
    int32_t monitorHeight = 0;
    int32_t desktopWidth = 0;
    int32_t desktopHeight = 0;
    // Back-buffer sizes are clamped to it; 0 until the graphics start.
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    // The back-buffer size given to the swap chain.
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    // -1: none.
    int32_t savedWidth = -1;
    int32_t savedHeight = -1;
    int32_t pendingWidth = -1;
    int32_t pendingHeight = -1;
    // Set when the pending size is the one the window itself reported.
    bool pendingFromWindow = false;
    int32_t rememberedWidth = 0;
    int32_t rememberedHeight = 0;
    bool sizeUnchanged = false;
    // The viewport set through Graphics_SetViewport, and the one last given to Direct3D.
    host::d3d11::D3D11_VIEWPORT viewport = {};
    host::d3d11::D3D11_VIEWPORT d3dViewport = {};
};
extern GR_DisplaySizes g_Display;

int32_t GR_D3D_GetDesktopWidth();
int32_t GR_D3D_GetDesktopHeight();
int32_t GR_D3D_GetMaxDisplayWidth();
int32_t GR_D3D_GetMaxDisplayHeight();
void Graphics_GetScreenSize(int32_t* width, int32_t* height);
void Graphics_SetDisplaySize(int32_t width, int32_t height);
void Graphics_ApplyWindowSize();
bool Graphics_ResetDisplay();
void GR_D3D_ResetDisplayMode();
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
int32_t GR_D3D_GetCursorX();
int32_t GR_D3D_GetCursorY();
// Moves the mouse to a desktop position, only while the application is active.
void GR_D3D_SetCursorPos(int32_t x, int32_t y);
// display_reset: the antialiasing level (low 8 bits) is kept only when it is
// not 0 and shares a bit with the supported levels, else 0; the vsync switch
// is set and a full reset of the display is requested.
void Graphics_RequestDisplayReset(int32_t aaLevel, bool vsync);
