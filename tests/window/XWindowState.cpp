/*
 * Reads what SDL2 and the X server hold of a game window into plain structs, and changes the
 * window from outside as another X client would. Calls that take a window go through X11Info first
 * and return false when it is not an SDL2 window on X11. State, picture and sync use SDL2's own
 * connection, which must not be closed here; configuring and preparing open one of their own and
 * close it. The display has to be prepared before SDL2 makes its window.
 */
#include "tests/window/XWindowState.h"

// Before Xlib, whose macros (None, Bool) would rename its words.
#include "host/window/sdl/SdlWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XErrorTrap.h"

namespace {

constexpr int kPictureAttempts = 10;

constexpr long kMotifDecorationsFlag = 1L << 1;

long MotifDecorations(Display* display, ::Window window)
{
    // True asks for the atom only if it exists already, so reading never creates it; a display
    // without it gives -1.
    const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", True);
    if (hints == 0)
        return -1;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return -1;
    // Xlib hands out 32-bit property items as an array of long, also where a long has 64 bits, so
    // the data must be read through long.
    const auto* words = reinterpret_cast<const long*>(data);
    // The third word counts only when the property has at least three and the flags word has bit 1
    // set. Flags 2 with a third word of 0 gives 0, no decorations; flags 0 gives -1, whatever the
    // third word holds.
    const long decorations = count >= 3 && (words[0] & kMotifDecorationsFlag) ? words[2] : -1;
    XFree(data);
    return decorations;
}

void ReadSizeHints(Display* display, ::Window window, XWindowState* state)
{
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    const bool read = XGetWMNormalHints(display, window, hints, &supplied) != 0;
    // A size in the hints means something only when its flag is set. Minimum and maximum both 640
    // x 480 is a fixed size; a maximum alone is a limit but not fixed.
    const bool limited = read && (hints->flags & PMaxSize);
    state->fixedSize = limited && (hints->flags & PMinSize) && hints->min_width == hints->max_width &&
        hints->min_height == hints->max_height;
    state->maxWidth = limited ? hints->max_width : 0;
    state->maxHeight = limited ? hints->max_height : 0;
    XFree(hints);
}

// The display and X window of an SDL2 window on X11; false for any other.
bool X11Info(host::Window* window, SDL_SysWMinfo* info)
{
    // Gives null for an offscreen window, which has no SDL2 handle to ask.
    auto* sdl = dynamic_cast<host::SdlWindow*>(window);
    if (!sdl)
        return false;
    // SDL2 checks the version in the struct and fails the query if it is not filled in first.
    SDL_VERSION(&info->version);
    return SDL_GetWindowWMInfo(sdl->Handle(), info) && info->subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool XWindowState_Sync(host::Window* window)
{
    SDL_SysWMinfo info;
    if (!X11Info(window, &info))
        return false;
    // False keeps the events that arrived in the queue; True would throw them away.
    XSync(info.info.x11.display, False);
    return true;
}

bool XWindowState_Configure(host::Window* window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    SDL_SysWMinfo info;
    // The second connection goes to the server named by DISPLAY, so DISPLAY must still name the
    // one that holds the window.
    Display* display = X11Info(window, &info) ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return false;
    XMoveResizeWindow(display, info.info.x11.window, x, y, unsigned(width), unsigned(height));
    // Requests are buffered: this sends the move and waits until the server has carried it out
    // before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool XWindowState_ReadPicture(host::Window* window, XWindowPicture* picture)
{
    SDL_SysWMinfo info;
    if (!X11Info(window, &info))
        return false;
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    // The window may change its size between the two requests: the picture
    // is read again.
    for (int attempt = 0; attempt < kPictureAttempts; ++attempt) {
        // A window that shrinks from 800 x 600 to 640 x 480 after its size is read makes XGetImage
        // ask for an area outside it, which is an X error. The trap catches it, and the next
        // attempt reads the size anew. After ten failures the result is false. A window that is
        // not viewable fails at once, without another try.
        XErrorTrap trap(display);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, xwindow, &attributes) || attributes.map_state != IsViewable)
            return false;
        XImage* image = XGetImage(display, xwindow, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (trap.Failed() || !image) {
            if (image)
                XDestroyImage(image);
            continue;
        }
        picture->width = attributes.width;
        picture->height = attributes.height;
        picture->pixels.resize(size_t(attributes.width) * size_t(attributes.height));
        // XGetPixel hides the image's row padding and byte order; the mask drops all bits above
        // the 24 of the color.
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                picture->pixels[size_t(y) * size_t(attributes.width) + size_t(x)] = uint32_t(XGetPixel(image, x, y) &
                                                                                             0xFFFFFF);
        XDestroyImage(image);
        return true;
    }
    return false;
}

bool XWindowState_PrepareDisplay(const std::string& name)
{
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return false;
    // False creates the atom if it is missing, which is what lets MotifDecorations find it later.
    XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool XWindowState_Read(host::Window* window, XWindowState* state)
{
    SDL_SysWMinfo info;
    if (!X11Info(window, &info))
        return false;
    // The static cast is sound only because X11Info has already proved the type with a dynamic
    // cast.
    const uint32_t flags = SDL_GetWindowFlags(static_cast<host::SdlWindow*>(window)->Handle());
    state->fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    state->borderless = (flags & SDL_WINDOW_BORDERLESS) != 0;
    state->resizable = (flags & SDL_WINDOW_RESIZABLE) != 0;
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    // Requests SDL2 has sent but the server has not handled yet would make the values below stale.
    XSync(display, False);
    state->decorations = MotifDecorations(display, xwindow);
    ReadSizeHints(display, xwindow, state);
    XWindowAttributes attributes;
    ::Window child = 0;
    // The window's own attributes give its place relative to its parent, which may be a window
    // manager's frame. Translating its corner 0,0 to the root gives the place on the screen. On
    // failure the fields read before are already filled.
    if (!XGetWindowAttributes(display, xwindow, &attributes) ||
        !XTranslateCoordinates(display, xwindow, attributes.root, 0, 0, &state->x, &state->y, &child))
        return false;
    state->width = attributes.width;
    state->height = attributes.height;
    return true;
}

std::string XWindowState_Describe(const XWindowState& s)
{
    // A plain resizable window reads, for example, "resizable decorations -1 640x480 at 0,0 at
    // most 0x0".
    return std::string(s.fullscreen ? "fullscreen " : "") + (s.borderless ? "borderless " : "") +
        (s.resizable ? "resizable " : "") + "decorations " + std::to_string(s.decorations) +
        (s.fixedSize ? " fixed " : " ") + std::to_string(s.width) + "x" + std::to_string(s.height) + " at " +
        std::to_string(s.x) + "," + std::to_string(s.y) + " at most " + std::to_string(s.maxWidth) + "x" +
        std::to_string(s.maxHeight);
}
