// The game window's procedure: keyboard, character, mouse, wheel and focus
// messages go to the input state; resizing and fullscreen requests become a
// delayed display reset; closing the window ends the game.
#pragma once

#include <cstdint>

namespace host {
class Window;
}  // namespace host

intptr_t WndProc(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
