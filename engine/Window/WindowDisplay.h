// The display state that the window procedure shares with the display code
// and the frame: the delayed display reset and the fullscreen request.
#pragma once

#include <cstdint>

// Client sizes the engine gave the window whose reports may still come.
constexpr int32_t WINDOW_OWN_SIZES = 4;

struct WindowSize {
    int32_t width;
    int32_t height;
};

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
    // The sizes the engine gave the window, oldest first, until their reports come.
    WindowSize ownSizes[WINDOW_OWN_SIZES] = {};
    int32_t ownSizeCount = 0;
};
extern WindowDisplay g_WindowDisplay;

// Frames from a request to the display reset.
constexpr int32_t WINDOW_RESET_FRAMES = 10;

// Notes a client size the display code gave the window: its report is the
// engine's own, never a size asked from outside.
void Window_NoteOwnSize(int32_t width, int32_t height);
// True when a reported size is one the engine gave; that one and those given
// before it are forgotten. Any other size (the user's, the window manager's)
// comes after all of them, which are forgotten too.
bool Window_TakeOwnSize(int32_t width, int32_t height);
void Window_ForgetOwnSizes();

bool Window_GetFullscreen();
// Asks for fullscreen on or off; the display reset applies it.
void Window_SetFullscreen(bool fullscreen);
