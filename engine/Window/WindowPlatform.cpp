/*
 * Answers platform queries about the main window by passing its handle to the host layer, with
 * fallbacks for the time when there is none.
 */
#include "Window/WindowPlatform.h"

#include <string>

#include "Platform/MemoryManager.h"
#include "Window/Window.h"
#include "host/window/Clipboard.h"
#include "host/window/Window.h"

namespace {

// The creation size stands in while there is no window; otherwise the live client size replaces
// it.
void PlatformClientSize(int32_t* width, int32_t* height)
{
    *width = g_Window.clientWidth;
    *height = g_Window.clientHeight;
    if (host::Window* window = Window_Handle())
        window->GetClientSize(width, height);
}

}  // namespace

float Display_GetDPIX()
{
    float x = 0.0f, y = 0.0f;
    host::GetDisplayDpi(Window_Handle(), &x, &y);
    return x;
}

float Display_GetDPIY()
{
    float x = 0.0f, y = 0.0f;
    host::GetDisplayDpi(Window_Handle(), &x, &y);
    return y;
}

double Display_GetBrowserWidth()
{
    int32_t width = 0, height = 0;
    PlatformClientSize(&width, &height);
    return double(width);
}

double Display_GetBrowserHeight()
{
    int32_t width = 0, height = 0;
    PlatformClientSize(&width, &height);
    return double(height);
}

bool Window_HasFocus()
{
    // The focus flag starts at 1, so without the handle test this would be true before the window
    // exists.
    return Window_Handle() && Window_SharedFlags.focus != 0;
}

char* Clipboard_GetText()
{
    // The copy is made within this statement because the host's temporary string ends with it; the
    // caller owns the result.
    return MemAlloc_StrDup(host::Clipboard_GetText(Window_Handle()).c_str());
}

bool Clipboard_HasText()
{
    return host::Clipboard_HasText(Window_Handle());
}

void Clipboard_SetText(const char* text)
{
    host::Clipboard_SetText(Window_Handle(), text ? text : "");
}
