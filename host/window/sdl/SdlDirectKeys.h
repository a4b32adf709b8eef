// The keyboard and mouse buttons as the display server holds them, whatever
// window has the focus: read from the X11 display of the open SDL2 window.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace host {

// The window whose display is asked; the last one attached is used.
void SdlDirectKeys_Attach(SDL_Window* window);
void SdlDirectKeys_Detach(SDL_Window* window);
// Sets down[vk] for every key held now (the shared Shift, Ctrl and Alt codes
// with their sides), and with buttons for the main mouse buttons too; false,
// leaving down as it was, when no window is open on an X11 display (Wayland
// keeps the keyboard to the focused window, and the offscreen window has no
// display), and when the display's connection has broken: the window is then
// sent a close.
bool SdlDirectKeys_Read(bool down[256], bool buttons);

}  // namespace host
