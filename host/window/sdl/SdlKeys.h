// SDL2 keys to the Windows virtual-key codes the engine works with.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

namespace host {

struct VirtualKey {
    uint8_t vk;  // 0 for a key the engine has no code for
    bool extended;  // the extended-key bit of the key messages
};

// Letters and digits follow the layout (the key's symbol), as Windows maps
// them; every other key its position on a US keyboard. The number pad gives
// digits with Num Lock on and the navigation keys with it off.
VirtualKey SdlKeys_ToVirtualKey(const SDL_Keysym& key);

}  // namespace host
