// The key state table behind GetKeyState: which keys and mouse buttons are
// down as far as the messages posted so far tell.
#pragma once

#include <cstdint>

namespace host {

// Bit 7 (and the sign) set while the key is down, bit 0 toggled at every
// press, as Windows returns it.
int16_t GetKeyState(int32_t vk);
bool KeyState_IsDown(int32_t vk);
// Sets a key; a side key (VK_LSHIFT ... VK_RMENU) also sets its shared code
// (down while either side is down).
void KeyState_Set(uint8_t vk, bool down);
// Every key up (the window lost the focus).
void KeyState_Clear();
// GetAsyncKeyState for every code at once: down[vk] is set for the keys held
// now whatever window has the focus, as the display server tells it (X11),
// and for those held as far as the game window's messages tell (the only
// source on the offscreen window and on Wayland). The server is asked for the
// mouse buttons only with buttons. False when only the messages could be read.
bool KeyState_ReadNow(bool down[256], bool buttons);

}  // namespace host
