// The display state that the window procedure shares with the display code
// and the frame: the delayed display reset and the fullscreen request.
#pragma once

#include <cstdint>

struct WindowDisplay {
    // Frames until the display is reset; the frame counts it down.
    int32_t resetCountdown = 0;
    // The client size a reset applies; -1 x -1 for none.
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    // Set when the requested size is the one the window reported (the
    // user resized it), clear when the game asked for it.
    bool resized = false;
    // The fullscreen state asked for (Window_SetFullscreen).
    bool fullscreen = false;
    // The fullscreen state seen at the last WM_SIZE.
    bool fullscreenAtLastSize = false;
    // Set by the display code while it switches modes.
    bool inTransition = false;
    // Set by the display code while a mode change waits.
    bool modeChangePending = false;
    // The windowed client size to return to from fullscreen.
    int32_t restoreWidth = 0;
    int32_t restoreHeight = 0;
};
extern WindowDisplay g_WindowDisplay;

// Frames from a request to the display reset.
constexpr int32_t WINDOW_RESET_FRAMES = 10;

bool Window_GetFullscreen();
// Asks for fullscreen on or off; the display reset applies it.
void Window_SetFullscreen(bool fullscreen);
