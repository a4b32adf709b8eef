/*
 * Keeps one byte for each virtual-key code and answers questions about held and toggled keys from
 * it. KeyState_Set writes the key's own byte and then rebuilds the shared Shift, Control or Alt
 * byte from its two sides; readers go through GetKeyState, which turns codes outside 0 to 255 into
 * "up".
 */
#include "host/window/KeyState.h"

#include <cstring>

#include "host/window/Messages.h"
#include "host/window/sdl/SdlDirectKeys.h"

namespace host {

namespace {

uint8_t g_KeyState[256];

void SetShared(uint8_t shared, uint8_t left, uint8_t right)
{
    // Only the down bit is merged, so releasing one Shift while the other is held leaves VK_SHIFT
    // down.
    g_KeyState[shared] = (g_KeyState[left] | g_KeyState[right]) & 0x80;
}

}  // namespace

int16_t GetKeyState(int32_t vk)
{
    if (vk < 0 || vk > 255)
        return 0;
    // Widening through int8_t copies bit 7 into the sign: 0x81 becomes negative, while a toggled
    // key that is up (0x01) gives 1.
    return int16_t(int8_t(g_KeyState[vk]));
}

bool KeyState_IsDown(int32_t vk)
{
    return (GetKeyState(vk) & 0x80) != 0;
}

void KeyState_Set(uint8_t vk, bool down)
{
    // Bit 0 toggles at every press, as the lock keys' state does.
    uint8_t toggled = g_KeyState[vk] & 1;
    // A repeated down while the key is already held must not toggle again, or holding a lock key
    // would flip it back and forth.
    if (down && !(g_KeyState[vk] & 0x80))
        toggled ^= 1;
    g_KeyState[vk] = uint8_t((down ? 0x80 : 0) | toggled);
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        SetShared(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        break;
    case VK_LCONTROL:
    case VK_RCONTROL:
        SetShared(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        break;
    case VK_LMENU:
    case VK_RMENU:
        SetShared(VK_MENU, VK_LMENU, VK_RMENU);
        break;
    default:
        break;
    }
}

void KeyState_Clear()
{
    memset(g_KeyState, 0, sizeof(g_KeyState));
}

bool KeyState_ReadNow(bool down[256], bool buttons)
{
    for (int32_t vk = 0; vk < 256; ++vk)
        down[vk] = KeyState_IsDown(vk);
    return SdlDirectKeys_Read(down, buttons);
}

}  // namespace host
