// The OpenGL 4.5 core context a device draws with.
//
// A window layer implements this for its window's context and passes it to
// D3D11CreateDevice; the device then presents into the window's default
// framebuffer. Without one, the device makes its own offscreen context
// (GL_CreateOffscreenContext), which has no default framebuffer.
#pragma once

#include <memory>

#include "host/d3d11/DXGI.h"

namespace host::d3d11 {

class GLContext {
public:
    virtual ~GLContext() = default;

    virtual bool MakeCurrent() = 0;
    virtual bool IsCurrent() = 0;
    // True when the context renders into a window (Present shows frames).
    virtual bool HasWindow() = 0;
    // Size of the window's drawable area in pixels; 0 x 0 without a window.
    virtual void GetDrawableSize(int* width, int* height) = 0;
    // Shows the default framebuffer, waiting for the vertical blank when the
    // interval is 1.
    virtual void SwapBuffers(uint32_t syncInterval) = 0;
    // False when the window cannot change mode now.
    virtual bool SetFullscreen(bool fullscreen) = 0;
    // The desktop the window is on; false when there is none.
    virtual bool GetDesktopRect(RECT* rect) = 0;
    // A context sharing this one's objects, current on no thread; null where
    // none can be made.
    virtual std::unique_ptr<GLContext> CreateShared() { return nullptr; }
};

// An EGL context without any surface: a GPU render node for hardware, Mesa's
// software device for software. Null when that kind cannot be made. A
// prepared context of that kind is taken over.
std::unique_ptr<GLContext> GL_CreateOffscreenContext(bool software);
// Starts making the offscreen context on a thread of its own: starting the
// driver is most of a program's start, and other work can run meanwhile.
// False when no thread could be made: the context is made when asked for.
bool GL_PrepareOffscreenContext();
// Frees a prepared context nobody took, once its thread has ended.
void GL_DropPreparedContext();
// Frees the calling thread's EGL state; no context may be current on it.
void GL_ReleaseThread();

}  // namespace host::d3d11
