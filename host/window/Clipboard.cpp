/*
 * Routes each clipboard call to SDL or to the offscreen clipboard by the window it is given,
 * keeping no text here.
 */
#include "host/window/Clipboard.h"

#include "host/window/Window.h"
#include "host/window/offscreen/OffscreenClipboard.h"
#include "host/window/sdl/SdlClipboard.h"

namespace host {

namespace {

bool OnDisplay(const Window* window)
{
    // Null counts as offscreen, and is tested before the call through the pointer.
    return window && !window->IsOffscreen();
}

}  // namespace

std::string Clipboard_GetText(const Window* window)
{
    return OnDisplay(window) ? SdlClipboard_GetText() : OffscreenClipboard_GetText();
}

bool Clipboard_HasText(const Window* window)
{
    return OnDisplay(window) ? SdlClipboard_HasText() : OffscreenClipboard_HasText();
}

void Clipboard_SetText(const Window* window, const std::string& text)
{
    // The same test as for reading, so one window's writes and reads go to the same clipboard.
    if (OnDisplay(window))
        SdlClipboard_SetText(text);
    else
        OffscreenClipboard_SetText(text);
}

}  // namespace host
