// A window of another program on the X display: made from a connection of
// its own, so that the game's SDL2 never sees its events. Kept apart from
// the tests: Xlib's macros clash with their headers.
#pragma once

#include <string>

struct XOtherClient;

// A mapped window at x, y on the root; null when the display cannot be opened.
XOtherClient* XOtherClient_Open(const std::string& display, int x, int y, int width, int height);
// Gives the window the keyboard focus, as a window manager does when the
// player clicks it; true once the server says it has it.
bool XOtherClient_Focus(XOtherClient* client);
void XOtherClient_Close(XOtherClient* client);
// Turns Num Lock and Caps Lock off on the display; false when a key or a
// mouse button is still down there (or the display cannot be opened), which
// only a new display lets go.
bool XOtherClient_ResetDisplay(const std::string& display);
