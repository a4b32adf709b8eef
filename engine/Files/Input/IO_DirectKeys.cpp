// The keyboard as it is now, for keyboard_check_direct: read from the system
// once a frame, at the first question, so that a step's questions cost one
// read however many there are.
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "host/window/KeyState.h"
#include "host/window/Messages.h"

namespace {

struct DirectKeys {
    bool down[IO_KEY_COUNT] = {};
    bool read = false;
    // The mouse buttons are asked of the system only for a question about them.
    bool buttonsRead = false;
};

DirectKeys g_DirectKeys;

// The codes of the mouse buttons but the left's, which the any key takes.
bool IsMouseButton(int32_t vk)
{
    return vk > host::VK_LBUTTON && vk < host::VK_BACK;
}

}  // namespace

bool IO_DirectKeyDown(int32_t vk)
{
    if (vk < 0 || vk >= IO_KEY_COUNT)
        return false;
    DirectKeys& keys = g_DirectKeys;
    const bool buttons = IsMouseButton(vk);
    if (!keys.read || (buttons && !keys.buttonsRead)) {
        keys.buttonsRead = keys.buttonsRead || buttons;
        host::KeyState_ReadNow(keys.down, keys.buttonsRead);
        keys.read = true;
    }
    return keys.down[vk];
}

void IO_ForgetDirectKeys()
{
    g_DirectKeys = DirectKeys{};
}
