/*
 * Translates SDL key symbols into Windows virtual-key codes with the extended flag. Letters and
 * number-row digits follow the symbol the keyboard layout gives; the number pad follows Num Lock;
 * what remains is looked up by physical position in a table built at compile time. The order of
 * these steps matters, since the table also holds letters and digits by position and would
 * otherwise hide the layout. A key without a code gives vk 0.
 */
#include "host/window/sdl/SdlKeys.h"

#include <array>

#include "host/window/Messages.h"

namespace host {

namespace {

struct KeyEntry {
    SDL_Scancode scancode;
    uint8_t vk;
    // Tells apart keys that share a code: Return and the number pad's Enter are both VK_RETURN,
    // and only the latter is extended.
    bool extended;
};

// Keys outside the regular runs that BuildTable fills by loops. Several scancodes may share one
// code, as NONUSHASH and BACKSLASH do, but a scancode listed twice would keep only its last entry.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, true},
    {SDL_SCANCODE_HOME, VK_HOME, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, true},
    {SDL_SCANCODE_END, VK_END, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_UP, VK_UP, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, true},
    {SDL_SCANCODE_HELP, VK_HELP, false},
    {SDL_SCANCODE_SELECT, VK_SELECT, false},
    {SDL_SCANCODE_EXECUTE, VK_EXECUTE, false},
    {SDL_SCANCODE_SLEEP, VK_SLEEP, false},
    {SDL_SCANCODE_CLEAR, VK_CLEAR, false},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, false},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, false},
    {SDL_SCANCODE_LALT, VK_LMENU, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, true},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, false},
    {SDL_SCANCODE_RALT, VK_RMENU, true},
    {SDL_SCANCODE_MODE, VK_RMENU, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, true},
    {SDL_SCANCODE_MUTE, VK_VOLUME_MUTE, true},
    {SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN, true},
    {SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP, true},
    {SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK, true},
    {SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK, true},
    {SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP, true},
    {SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE, true},
    {SDL_SCANCODE_MAIL, VK_LAUNCH_MAIL, true},
    {SDL_SCANCODE_MEDIASELECT, VK_LAUNCH_MEDIA_SELECT, true},
    {SDL_SCANCODE_CALCULATOR, VK_LAUNCH_APP2, true},
    {SDL_SCANCODE_COMPUTER, VK_LAUNCH_APP1, true},
    {SDL_SCANCODE_AC_SEARCH, VK_BROWSER_SEARCH, true},
    {SDL_SCANCODE_AC_HOME, VK_BROWSER_HOME, true},
    {SDL_SCANCODE_AC_BACK, VK_BROWSER_BACK, true},
    {SDL_SCANCODE_AC_FORWARD, VK_BROWSER_FORWARD, true},
    {SDL_SCANCODE_AC_STOP, VK_BROWSER_STOP, true},
    {SDL_SCANCODE_AC_REFRESH, VK_BROWSER_REFRESH, true},
    {SDL_SCANCODE_AC_BOOKMARKS, VK_BROWSER_FAVORITES, true},
};

// The number pad: the digit with Num Lock, else the key's second meaning.
struct PadEntry {
    SDL_Scancode scancode;
    uint8_t digit;
    uint8_t navigation;
};

// These scancodes are not in kKeys, because their code depends on Num Lock at the time of the
// press and a fixed table cannot hold that.
constexpr PadEntry kPad[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT},  {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},   {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},      {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

// Starts from a zeroed table, so a scancode that nothing below fills stays {0, false}, meaning no
// virtual key.
constexpr std::array<VirtualKey, SDL_NUM_SCANCODES> BuildTable()
{
    std::array<VirtualKey, SDL_NUM_SCANCODES> table{};
    for (int i = 0; i < 26; ++i)
        table[SDL_SCANCODE_A + i] = {uint8_t('A' + i), false};
    // SDL orders the number row 1 to 9 and then 0, while the character codes start at '0'; hence
    // the loop covers nine digits and 0 is set by itself.
    for (int i = 0; i < 9; ++i)
        table[SDL_SCANCODE_1 + i] = {uint8_t('1' + i), false};
    table[SDL_SCANCODE_0] = {'0', false};
    for (int i = 0; i < 12; ++i)
        table[SDL_SCANCODE_F1 + i] = {uint8_t(VK_F1 + i), false};
    // SDL's F13 does not follow F12 directly, so the upper function keys need a second run; the
    // virtual-key codes do continue, so F13 is VK_F1 + 12.
    for (int i = 0; i < 12; ++i)
        table[SDL_SCANCODE_F13 + i] = {uint8_t(VK_F1 + 12 + i), false};
    for (const KeyEntry& entry : kKeys)
        table[entry.scancode] = {entry.vk, entry.extended};
    return table;
}

constexpr std::array<VirtualKey, SDL_NUM_SCANCODES> kTable = BuildTable();

}  // namespace

VirtualKey SdlKeys_ToVirtualKey(const SDL_Keysym& key)
{
    // On a French layout the key in the US Q position gives the symbol 'a' and so returns 'A',
    // where the table would say 'Q'. The symbol is lower case, and 'a' - 'a' + 'A' turns it into
    // the upper-case letter that serves as its code.
    if (key.sym >= 'a' && key.sym <= 'z')
        return {uint8_t(key.sym - 'a' + 'A'), false};
    // The scancode test limits this to the number row. Where the layout puts another symbol there
    // unshifted, as the French one does with '&' on the 1 key, the test on the symbol fails and
    // the table gives '1' by position.
    if (key.sym >= '0' && key.sym <= '9' && key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_0)
        return {uint8_t(key.sym), false};
    const bool numLock = (key.mod & KMOD_NUM) != 0;
    for (const PadEntry& entry : kPad) {
        // Number-pad 7 gives VK_NUMPAD0 + 7 with Num Lock on and VK_HOME with it off. The latter
        // is not extended, which distinguishes it from the separate Home key, marked extended in
        // kKeys.
        if (entry.scancode == key.scancode)
            return {numLock ? entry.digit : entry.navigation, false};
    }
    // Guards the array index below; a scancode outside the table is answered like an unmapped key.
    if (key.scancode < 0 || key.scancode >= SDL_NUM_SCANCODES)
        return {0, false};
    return kTable[key.scancode];
}

}  // namespace host
