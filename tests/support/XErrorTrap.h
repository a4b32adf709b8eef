// Xlib requests that may fail because the window changes under them (a size
// change between reading a window's size and its picture): while a trap is
// set their errors are counted, where Xlib's own handler would end the
// program. Include after the tests' headers: Xlib defines short macro names.
#pragma once

#include <X11/Xlib.h>

class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : m_display(display)
    {
        XSync(display, False);
        s_errors = 0;
        m_previous = XSetErrorHandler(Count);
    }
    ~XErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // True when a request made since the trap was set failed.
    bool Failed()
    {
        XSync(m_display, False);
        return s_errors != 0;
    }

private:
    static int Count(Display*, XErrorEvent*)
    {
        ++s_errors;
        return 0;
    }

    inline static int s_errors = 0;
    Display* m_display;
    XErrorHandler m_previous = nullptr;
};
