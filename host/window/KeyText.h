// What a key types: the character TranslateMessage makes of a key-down, on
// the US layout (keys that the game presses itself have no layout of their own).
#pragma once

#include <cstdint>

namespace host {

// The printable character of a key-down of vk with Shift and Caps Lock as
// given; 0 for a key that types none (the control characters of Backspace,
// Tab, Enter and Escape come from TranslateMessage).
uint32_t KeyText_Character(uint8_t vk, bool shift, bool capsLock);

}  // namespace host
