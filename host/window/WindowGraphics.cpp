/*
 * Picks the kind of window at run time with dynamic_cast, so that display code holding a plain
 * Window pointer handles both; a null pointer matches neither cast and gives no context and no
 * change.
 */
#include "host/window/WindowGraphics.h"

#include "host/d3d11/gl/GLContext.h"
#include "host/window/offscreen/OffscreenWindow.h"
#include "host/window/sdl/SdlGLContext.h"
#include "host/window/sdl/SdlWindow.h"

namespace host {

void WindowGLContextDelete::operator()(d3d11::GLContext* context) const
{
    delete context;
}

WindowGLContext Window_CreateGLContext(Window* window)
{
    auto* sdl = dynamic_cast<SdlWindow*>(window);
    // The two smart pointers have different deleters, so ownership passes through release().
    return WindowGLContext(sdl ? SdlGLContext_Create(sdl).release() : nullptr);
}

void Window_SetClientRect(Window* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (auto* sdl = dynamic_cast<SdlWindow*>(window)) {
        sdl->SetClientRect(x, y, width, height);
        return;
    }
    if (auto* offscreen = dynamic_cast<OffscreenWindow*>(window)) {
        // The place is set first, as Resize reports through InputSized.
        offscreen->MoveTo(x, y);
        offscreen->Resize(width, height);
    }
}

}  // namespace host
