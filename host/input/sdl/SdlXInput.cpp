/*
 * Puts SDL2 game controllers into four user slots and translates their values to XInput's units.
 * SdlXInput_Refresh moves pads in and out of the slots; the queries reach them through
 * ControllerOf, which checks the slot number and the attachment. A pad pulled out between two
 * refreshes therefore already reads as absent, though its slot is freed only by the next refresh.
 */
#include <algorithm>

#include "host/input/Input.h"
#include "host/input/XInput.h"
#include "host/input/sdl/SdlDevices.h"

namespace host {

namespace {

// A free slot has a null controller, id -1 and serial 0; the three are set and reset together.
struct UserSlot {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    uint32_t serial = 0;
};

UserSlot g_users[XUSER_MAX_COUNT];
// Keeps counting across releases and SdlXInput_CloseAll, so a pad that returns to its old slot
// gets a new number. It is raised before use, which leaves 0 to mean empty.
uint32_t g_lastSerial = 0;

// Keeps a pad that holds a slot from claiming another at the next refresh.
bool InUse(SDL_JoystickID id)
{
    return std::any_of(std::begin(g_users), std::end(g_users), [id](const UserSlot& u) { return u.id == id; });
}

// Works on a free slot too, as SdlXInput_CloseAll needs.
void Release(UserSlot* user)
{
    if (user->controller)
        SDL_GameControllerClose(user->controller);
    *user = UserSlot{};
}

// Takes the lowest free slot: with 0 and 2 busy the pad lands in 1. With all four busy nothing
// happens, and later refreshes try again.
void Claim(int deviceIndex)
{
    for (UserSlot& user : g_users) {
        if (user.controller)
            continue;
        user.controller = SDL_GameControllerOpen(deviceIndex);
        if (user.controller) {
            user.id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
            user.serial = ++g_lastSerial;
        }
        // Ends after the first free slot even when the open failed; going on after a success would
        // put the same pad into further slots.
        return;
    }
}

SDL_GameController* ControllerOf(int32_t user)
{
    if (!Input_IsStarted() || user < 0 || user >= XUSER_MAX_COUNT)
        return nullptr;
    SDL_GameController* controller = g_users[user].controller;
    return controller && SDL_GameControllerGetAttached(controller) ? controller : nullptr;
}

// Pairs SDL2's buttons with XInput's bits; a button without a row, such as the guide button, is
// not reported.
constexpr struct {
    SDL_GameControllerButton button;
    uint16_t bit;
} kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

// SDL2's y axes grow downwards; XInput's upwards. ~v mirrors the full range.
int16_t Stick(SDL_GameController* controller, SDL_GameControllerAxis axis, bool flip)
{
    const int16_t v = SDL_GameControllerGetAxis(controller, axis);
    // Negating -32768 would not fit in 16 bits, while ~ gives 32767. In exchange a centred 0
    // becomes -1.
    return flip ? int16_t(~v) : v;
}

uint8_t Trigger(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    // Negative readings count as a released trigger.
    const int32_t v = std::max<int32_t>(SDL_GameControllerGetAxis(controller, axis), 0);
    // Scales to 0 .. 255 and cuts the fraction: 16384 gives 127, 32767 gives 255.
    return uint8_t(v * 255 / 32767);
}

// The results are XInput's own subtype codes, hence the gaps between 6, 8 and 19.
uint8_t Subtype(SDL_JoystickType type)
{
    switch (type) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
        return 1;
    case SDL_JOYSTICK_TYPE_WHEEL:
        return 2;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK:
        return 3;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
        return 4;
    case SDL_JOYSTICK_TYPE_DANCE_PAD:
        return 5;
    case SDL_JOYSTICK_TYPE_GUITAR:
        return 6;
    case SDL_JOYSTICK_TYPE_DRUM_KIT:
        return 8;
    case SDL_JOYSTICK_TYPE_ARCADE_PAD:
        return 19;
    default:
        return 0;
    }
}

}  // namespace

void SdlXInput_Refresh()
{
    // Detached pads leave first, so a waiting pad can take a freed slot within the same call.
    for (UserSlot& user : g_users) {
        if (user.controller && !SDL_GameControllerGetAttached(user.controller))
            Release(&user);
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // The class alone is not enough: without a controller mapping SDL2 cannot open the device
        // as a game controller.
        if (SdlInput_IsXInputClass(i) && SDL_IsGameController(i) && !InUse(SDL_JoystickGetDeviceInstanceID(i)))
            Claim(i);
    }
}

void SdlXInput_CloseAll()
{
    for (UserSlot& user : g_users)
        Release(&user);
}

bool XInputGetState(int32_t user, XInputGamepad* state)
{
    SDL_GameController* controller = ControllerOf(user);
    if (!controller)
        return false;
    *state = XInputGamepad{};
    // Held buttons are gathered by OR: A and START together give 0x1010.
    for (const auto& entry : kButtons) {
        if (SDL_GameControllerGetButton(controller, entry.button))
            state->buttons |= entry.bit;
    }
    state->leftTrigger = Trigger(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state->rightTrigger = Trigger(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    state->thumbLX = Stick(controller, SDL_CONTROLLER_AXIS_LEFTX, false);
    state->thumbLY = Stick(controller, SDL_CONTROLLER_AXIS_LEFTY, true);
    state->thumbRX = Stick(controller, SDL_CONTROLLER_AXIS_RIGHTX, false);
    state->thumbRY = Stick(controller, SDL_CONTROLLER_AXIS_RIGHTY, true);
    return true;
}

bool XInputSetState(int32_t user, uint16_t leftMotor, uint16_t rightMotor)
{
    SDL_GameController* controller = ControllerOf(user);
    if (!controller)
        return false;
    // Sent every frame: the longest duration keeps the motors going between sends.
    SDL_GameControllerRumble(controller, leftMotor, rightMotor, 0xFFFF);
    return true;
}

uint32_t XInputDeviceSerial(int32_t user)
{
    // ControllerOf has checked the range before the slot is indexed.
    return ControllerOf(user) ? g_users[user].serial : 0;
}

bool XInputGetCapabilities(int32_t user, uint8_t* subtype)
{
    SDL_GameController* controller = ControllerOf(user);
    if (!controller)
        return false;
    *subtype = Subtype(SDL_JoystickGetType(SDL_GameControllerGetJoystick(controller)));
    return true;
}

}  // namespace host
