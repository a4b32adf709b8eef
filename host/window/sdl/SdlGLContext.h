// The OpenGL side of the game window for the graphics layer: the window's
// own GL context, and moving and sizing the window from the display code.
#pragma once

#include <cstdint>
#include <memory>

#include "host/d3d11/gl/GLContext.h"
#include "host/window/Window.h"

namespace host {

// The OpenGL 4.5 core context of a window made with WindowCreateInfo::openGL;
// null for an offscreen window or when the display refuses a context.
std::unique_ptr<d3d11::GLContext> Window_CreateGLContext(Window* window);
// Places the client area at (x, y) with that size; an offscreen window only
// takes the size.
void Window_SetClientRect(Window* window, int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace host
