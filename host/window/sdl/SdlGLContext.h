// The OpenGL context of an SDL window, for the renderer.
#pragma once

#include <memory>

#include "host/d3d11/gl/GLContext.h"
#include "host/window/sdl/SdlWindow.h"

namespace host {

// The window's OpenGL 4.5 core context, made current; null when the window
// was made without OpenGL or the display refuses a context.
std::unique_ptr<d3d11::GLContext> SdlGLContext_Create(SdlWindow* window);

}  // namespace host
