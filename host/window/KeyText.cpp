/*
 * Turns a virtual-key code into the character it types, trying letters, then digits, then the
 * number pad, and last a table of the remaining keys. It keeps no state: the caller passes Shift
 * and Caps Lock in.
 */
#include "host/window/KeyText.h"

#include "host/window/Messages.h"

namespace host {

namespace {

struct KeyCharacters {
    uint8_t vk;
    char plain;
    char shifted;
};

constexpr KeyCharacters kTypedKeys[] = {
    {VK_SPACE, ' ', ' '},     {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'},
    {VK_DECIMAL, '.', '.'},   {VK_DIVIDE, '/', '/'},    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},
    {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},
    {VK_OEM_7, '\'', '"'},    {VK_OEM_102, '\\', '|'},
};

// Indexed by the digit itself, so ')' comes first for 0; Shift with 2 takes index 2, '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

uint32_t KeyText_Character(uint8_t vk, bool shift, bool capsLock)
{
    if (vk >= 'A' && vk <= 'Z')
        return shift != capsLock ? vk : uint32_t(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return shift ? uint32_t(kShiftedDigits[vk - '0']) : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return uint32_t('0' + (vk - VK_NUMPAD0));
    for (const KeyCharacters& key : kTypedKeys) {
        if (key.vk == vk)
            return uint32_t(uint8_t(shift ? key.shifted : key.plain));
    }
    return 0;
}

}  // namespace host
