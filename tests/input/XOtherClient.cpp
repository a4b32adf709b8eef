/*
 * Puts a second X11 client beside the game's window, over a connection of its own. Open makes the
 * connection and the mapped window, Focus moves the keyboard focus to it, and Close ends both; the
 * handle that Open returns owns them until then. ResetDisplay needs no handle: it opens a short
 * connection of its own to unlock modifiers and look for held keys or buttons.
 */
#include "tests/input/XOtherClient.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

struct XOtherClient {
    Display* display = nullptr;
    ::Window window = 0;
};

XOtherClient* XOtherClient_Open(const std::string& name, int x, int y, int width, int height)
{
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return nullptr;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = False;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
    const ::Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                                          0, CopyFromParent, InputOutput, CopyFromParent,
                                          CWEventMask | CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    // Waits until the server has handled the requests, so the window exists there before the
    // caller goes on.
    XSync(display, False);
    return new XOtherClient{display, window};
}

bool XOtherClient_Focus(XOtherClient* client)
{
    // Up to 200 tries 5 ms apart, about a second. The server's own answer decides, not the
    // request, since the focus may still go elsewhere.
    for (int i = 0; i < 200; ++i) {
        XSetInputFocus(client->display, client->window, RevertToParent, CurrentTime);
        XSync(client->display, False);
        // Its own events are not read: drained so that the queue stays small.
        while (XPending(client->display) > 0) {
            XEvent event;
            XNextEvent(client->display, &event);
        }
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(client->display, &focus, &revert);
        if (focus == client->window)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void XOtherClient_Close(XOtherClient* client)
{
    if (!client)
        return;
    XDestroyWindow(client->display, client->window);
    XCloseDisplay(client->display);
    delete client;
}

bool XOtherClient_ResetDisplay(const std::string& name)
{
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return false;
    const unsigned int locks = XkbKeysymToModifiers(display, XK_Num_Lock) | XkbKeysymToModifiers(display, XK_Caps_Lock);
    // Only the modifiers in the mask are changed, and 0 unlocks them; other locked modifiers stay
    // as they are.
    XkbLockModifiers(display, XkbUseCoreKbd, locks, 0);
    // One bit for each of 256 key codes, so a byte other than 0 means that some key is down.
    char keys[32] = {};
    XQueryKeymap(display, keys);
    bool held = false;
    for (const char byte : keys)
        held = held || byte != 0;
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    // The mask also carries modifiers such as Shift, so only the five button bits are looked at.
    held = held || (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return !held;
}
