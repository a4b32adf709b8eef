#include "Window/WindowDisplay.h"

#include "Window/Window.h"
#include "host/window/Window.h"

WindowDisplay g_WindowDisplay;

bool Window_GetFullscreen()
{
    return g_WindowDisplay.fullscreen;
}

void Window_SetFullscreen(bool fullscreen)
{
    if (fullscreen == g_WindowDisplay.fullscreen)
        return;
    host::Window* window = Window_Handle();
    if (fullscreen && window)
        window->GetClientSize(&g_WindowDisplay.restoreWidth, &g_WindowDisplay.restoreHeight);
    g_WindowDisplay.fullscreen = fullscreen;
    g_WindowDisplay.resetCountdown = WINDOW_RESET_FRAMES;
}
