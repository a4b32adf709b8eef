/*
 * Serves the first two SDL2 device indices as joysticks with two axes and up to 32 buttons. A
 * query opens the device on demand and keeps the handle for later ones, until
 * SdlJoysticks_CloseAll or a change of device at that index. The class is not checked, so
 * XInput-class pads are reached here too.
 */
#include <algorithm>

#include "host/input/Input.h"
#include "host/input/Joysticks.h"
#include "host/input/sdl/SdlDevices.h"

namespace host {

namespace {

constexpr uint32_t kJoysticks = 2;

SDL_Joystick* g_openJoysticks[kJoysticks] = {};

// The joystick now at device index id, opened once and kept while it stays there.
SDL_Joystick* JoystickAt(uint32_t id)
{
    if (!Input_IsStarted() || id >= kJoysticks || int(id) >= SDL_NumJoysticks())
        return nullptr;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(int(id));
    SDL_Joystick*& open = g_openJoysticks[id];
    // When the first device goes, the second moves to index 0, so a handle that is still attached
    // may be the wrong one; comparing instance ids catches that.
    if (open && (!SDL_JoystickGetAttached(open) || SDL_JoystickInstanceID(open) != instance)) {
        SDL_JoystickClose(open);
        open = nullptr;
    }
    if (!open)
        open = SDL_JoystickOpen(int(id));
    return open;
}

uint32_t Position(SDL_Joystick* joystick, int axis)
{
    // Shifts the signed range up: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
    return uint32_t(int32_t(SDL_JoystickGetAxis(joystick, axis)) + 32768);
}

}  // namespace

void SdlJoysticks_CloseAll()
{
    for (SDL_Joystick*& open : g_openJoysticks) {
        if (open)
            SDL_JoystickClose(open);
        open = nullptr;
    }
}

uint32_t JoyGetPos(uint32_t id)
{
    return JoystickAt(id) ? JOYERR_NOERROR : JOYERR_UNPLUGGED;
}

uint32_t JoyGetPosEx(uint32_t id, JoyInfoEx* info)
{
    SDL_Joystick* joystick = JoystickAt(id);
    if (!joystick)
        return JOYERR_UNPLUGGED;
    *info = JoyInfoEx{Position(joystick, 0), Position(joystick, 1), 0};
    // The button word has 32 bits; shifting by more than 31 would be undefined.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
    for (int b = 0; b < buttons; ++b) {
        if (SDL_JoystickGetButton(joystick, b))
            info->buttons |= 1u << b;
    }
    return JOYERR_NOERROR;
}

}  // namespace host
