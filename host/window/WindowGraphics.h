// The game window as the graphics layer uses it: the OpenGL context it draws
// with, and moving and sizing it from the display code.
#pragma once

#include <cstdint>
#include <memory>

#include "host/window/Window.h"

namespace host {

namespace d3d11 {
class GLContext;
}

// Frees a context made by Window_CreateGLContext.
struct WindowGLContextDelete {
    void operator()(d3d11::GLContext* context) const;
};
using WindowGLContext = std::unique_ptr<d3d11::GLContext, WindowGLContextDelete>;

// The OpenGL 4.5 core context of a window made with WindowCreateInfo::openGL,
// made current; null for an offscreen window or when the display refuses a
// context.
WindowGLContext Window_CreateGLContext(Window* window);
// Places the client area at (x, y) with that size.
void Window_SetClientRect(Window* window, int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace host
