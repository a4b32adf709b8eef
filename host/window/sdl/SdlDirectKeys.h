// The keyboard and mouse buttons as the display server holds them, whatever
// window has the focus: read from the X11 display of the open SDL2 window,
// and the few things of the display's keyboard that SDL2 does not tell.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace host {

// The window whose display is asked; the last one attached is used.
void SdlDirectKeys_Attach(SDL_Window* window);
void SdlDirectKeys_Detach(SDL_Window* window);
// Sets down[vk] for every key held now (the shared Shift, Ctrl and Alt codes
// with their sides), and with buttons for the main mouse buttons too; the
// display is asked even while the window has the focus, which never hears
// of a key held before the focus came nor of a click on another program's
// window. False, leaving down as it was, when no window is open on an X11
// display (Wayland keeps the keyboard to the focused window, and the
// offscreen window has no display), and when the display's connection has
// broken: the window is then sent a close.
bool SdlDirectKeys_Read(bool down[256], bool buttons);
// True when the right Alt key shifts to the third level in the keyboard's
// current layout (AltGr: the German, French, Polish... layouts), false when it
// is an Alt key (the US layout) and without an X11 display.
bool SdlDirectKeys_RightAltIsAltGr();
// Locks or unlocks Num Lock (VK_NUMLOCK) or Caps Lock (VK_CAPITAL) on the X11 display.
void SdlDirectKeys_SetLock(uint8_t vk, bool on);
// Tells the SDL2 window that its buttons (SDL_BUTTON masks) came up, as a
// release event of the X11 display; false when it could not be sent.
bool SdlDirectKeys_ReleaseButtons(SDL_Window* window, uint32_t buttons);

}  // namespace host
