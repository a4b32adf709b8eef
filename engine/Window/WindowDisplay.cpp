/*
 * Keeps the fullscreen request and a short queue of sizes the engine gave the window, so that
 * OnSize can tell their reports from a user's resize.
 */
#include "Window/WindowDisplay.h"

#include <algorithm>

#include "Window/Window.h"
#include "host/window/Window.h"

WindowDisplay g_WindowDisplay;

void Window_NoteOwnSize(int32_t width, int32_t height)
{
    WindowDisplay& display = g_WindowDisplay;
    // When full, the oldest size makes room for the new one.
    if (display.ownSizeCount == WINDOW_OWN_SIZES) {
        std::copy(display.ownSizes + 1, display.ownSizes + WINDOW_OWN_SIZES, display.ownSizes);
        --display.ownSizeCount;
    }
    display.ownSizes[display.ownSizeCount++] = {width, height};
}

bool Window_TakeOwnSize(int32_t width, int32_t height)
{
    WindowDisplay& display = g_WindowDisplay;
    WindowSize* end = display.ownSizes + display.ownSizeCount;
    WindowSize* found = std::find_if(display.ownSizes, end, [width, height](const WindowSize& size) {
        return size.width == width && size.height == height;
    });
    if (found == end) {
        display.ownSizeCount = 0;
        return false;
    }
    // With A, B and C noted, a report of B leaves only C: A's report is no longer expected.
    std::copy(found + 1, end, display.ownSizes);
    display.ownSizeCount = int32_t(end - found - 1);
    return true;
}

void Window_ForgetOwnSizes()
{
    g_WindowDisplay.ownSizeCount = 0;
}

bool Window_GetFullscreen()
{
    return g_WindowDisplay.fullscreen;
}

void Window_SetFullscreen(bool fullscreen)
{
    // Repeating the current state neither restarts the countdown nor overwrites the restore size,
    // which is read on the way into fullscreen.
    if (fullscreen == g_WindowDisplay.fullscreen)
        return;
    host::Window* window = Window_Handle();
    if (fullscreen && window)
        window->GetClientSize(&g_WindowDisplay.restoreWidth, &g_WindowDisplay.restoreHeight);
    g_WindowDisplay.fullscreen = fullscreen;
    g_WindowDisplay.resetCountdown = WINDOW_RESET_FRAMES;
}
