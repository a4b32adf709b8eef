// What SDL2 and the X server hold of a real game window: SDL2's flags, the
// frame the window manager is told of, the size limits and the place on the
// screen. Kept apart from the tests: Xlib's macros clash with their headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {
class Window;
}

struct XWindowState {
    // SDL_GetWindowFlags.
    bool fullscreen = false;
    bool borderless = false;
    bool resizable = false;
    // _MOTIF_WM_HINTS: the decorations word, -1 when the window has none.
    long decorations = -1;
    // WM_NORMAL_HINTS with a minimum size equal to its maximum, and its
    // maximum size (0 without one).
    bool fixedSize = false;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    // The window on the root, as the X server has it.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Interns the atoms a window manager would own, so that SDL2 sets them on
// the windows it makes; false when the display cannot be opened.
bool XWindowState_PrepareDisplay(const std::string& display);
// False when the window is not an SDL2 window on X11.
bool XWindowState_Read(host::Window* window, XWindowState* state);
std::string XWindowState_Describe(const XWindowState& state);
// The window's picture as the X server shows it.
struct XWindowPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top

    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// False when the window is not an SDL2 window on X11 or cannot be read.
bool XWindowState_ReadPicture(host::Window* window, XWindowPicture* picture);
// A round trip on the window's own connection: every event the X server made
// for it so far (the keys and buttons another client sent) is in its queue.
// False when the window is not an SDL2 window on X11.
bool XWindowState_Sync(host::Window* window);
// Moves and sizes the window from a connection of its own, as a window
// manager does while the user drags the frame.
bool XWindowState_Configure(host::Window* window, int32_t x, int32_t y, int32_t width, int32_t height);
