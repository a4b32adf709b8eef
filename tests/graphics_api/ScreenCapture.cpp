/*
 * Copies a rectangle of an X display's root window into a vector of pixels, through Xlib functions
 * looked up by name. The constructor keeps the library handle and the connection, and either stays
 * null on failure. Read and the destructor check for that before they call into Xlib.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace {

template <typename Function>
Function Symbol(void* library, const char* name)
{
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

}  // namespace

ScreenCapture::ScreenCapture(const char* display)
{
    library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    auto open = Symbol<decltype(&XOpenDisplay)>(library_, "XOpenDisplay");
    if (open)
        display_ = open(display);
}

ScreenCapture::~ScreenCapture()
{
    auto close = Symbol<decltype(&XCloseDisplay)>(library_, "XCloseDisplay");
    if (display_ && close)
        close(static_cast<Display*>(display_));
}

std::vector<uint32_t> ScreenCapture::Read(int32_t x, int32_t y, int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels;
    auto getImage = Symbol<decltype(&XGetImage)>(library_, "XGetImage");
    if (!display_ || !getImage)
        return pixels;
    Display* display = static_cast<Display*>(display_);
    XImage* image = getImage(display, DefaultRootWindow(display), x, y, uint32_t(width), uint32_t(height), AllPlanes,
                             ZPixmap);
    if (!image)
        return pixels;
    // XGetPixel and XDestroyImage are macros that call through the image's own function table, so
    // they need no lookup by name.
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            pixels.push_back(uint32_t(XGetPixel(image, column, row)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}
