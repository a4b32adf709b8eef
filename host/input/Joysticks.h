// The two joysticks of the old multimedia interface: the first two game
// controllers, positions 0 .. 65535 (32768 centred), buttons as bits.
#pragma once

#include <cstdint>

namespace host {

inline constexpr uint32_t JOYERR_NOERROR = 0;
inline constexpr uint32_t JOYERR_UNPLUGGED = 167;

struct JoyInfoEx {
    uint32_t x;
    uint32_t y;
    uint32_t buttons;  // bit n: button n + 1
};

// JOYERR_NOERROR when joystick id (0 or 1) is attached.
uint32_t JoyGetPos(uint32_t id);
uint32_t JoyGetPosEx(uint32_t id, JoyInfoEx* info);

}  // namespace host
