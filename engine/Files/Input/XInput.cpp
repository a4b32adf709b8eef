// XInput pads: slots 0 to 3 of the pad table, user slot n in pad slot n.
#include <algorithm>

#include "Files/Input/Gamepad.h"
#include "Files/Input/GamepadDevice.h"
#include "Platform/Console.h"
#include "Window/Window.h"
#include "host/input/Input.h"
#include "host/input/XInput.h"
#include "host/window/Window.h"

namespace {

bool g_XInputLoaded = false;
bool g_WarnedNoXInput = false;
// The device each connected slot was discovered with.
uint32_t g_XInputSerials[host::XUSER_MAX_COUNT] = {};

const char* SubtypeDescription(uint8_t subtype)
{
    switch (subtype) {
    case 1:
        return "XInput STANDARD GAMEPAD";
    case 2:
        return "XInput WHEEL";
    case 3:
        return "XInput ARCADE STICK";
    case 4:
        return "XInput FLIGHT STICK";
    case 5:
        return "XInput DANCE PAD";
    case 6:
    case 7:
    case 11:
        return "XInput GUITAR";
    case 8:
        return "XInput DRUM KIT";
    case 19:
        return "XInput ARCADE PAD";
    default:
        return "XInput device";
    }
}

void Disconnect(GamepadDevice* pad)
{
    pad->SetDescription("");
    pad->SetConnected(false);
}

// Brings the pad in line with its user slot: an empty slot disconnects it, the same device changes
// nothing, and a different device is connected afresh.
void ScanSlot(int32_t slot, GamepadDevice* pad)
{
    host::XInputGamepad state;
    if (!host::XInputGetState(slot, &state)) {
        if (pad->connected)
            Disconnect(pad);
        return;
    }
    const uint32_t serial = host::XInputDeviceSerial(slot);
    if (pad->connected && serial == g_XInputSerials[slot])
        return;
    // Another device took the slot: its pad went, and this one is new.
    if (pad->connected)
        Disconnect(pad);
    // PollSlot compares against this serial; left stale, it would rescan at every poll instead of
    // reading the pad.
    g_XInputSerials[slot] = serial;
    pad->SetConnected(true);
    uint8_t subtype = 0;
    if (host::XInputGetCapabilities(slot, &subtype))
        pad->SetDescription(SubtypeDescription(subtype));
}

void PollSlot(int32_t slot, GamepadDevice* pad)
{
    host::XInputGamepad state;
    if (!host::XInputGetState(slot, &state)) {
        Disconnect(pad);
        return;
    }
    // A device swapped between two polls is only registered now; its buttons and axes are read
    // from the next poll on.
    if (host::XInputDeviceSerial(slot) != g_XInputSerials[slot]) {
        ScanSlot(slot, pad);
        return;
    }
    float buttons[16];
    for (int32_t n = 0; n < 16; ++n)
        buttons[n] = (state.buttons >> n) & 1 ? 1.0f : 0.0f;
    // The triggers replace whatever bits 10 and 11 gave, so these lines must follow the loop. A
    // trigger at 128 gives 0.5.
    buttons[10] = float(state.leftTrigger) / 256.0f;
    buttons[11] = float(state.rightTrigger) / 256.0f;
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    const float axes[4] = {float(state.thumbLX) / 32768.0f, float(state.thumbLY) / 32768.0f,
                           float(state.thumbRX) / 32768.0f, float(state.thumbRY) / 32768.0f};
    pad->SetState(buttons, axes);
    // Sent at every poll. The strengths must lie in 0 to 1 to fit 16 bits; 0.5 becomes 32767.
    host::XInputSetState(slot, uint16_t(pad->vibrationLeft * 65535.0f), uint16_t(pad->vibrationRight * 65535.0f));
}

bool GameWindowActive()
{
    const host::Window* window = Window_Handle();
    return window && window->IsActive();
}

}  // namespace

void XInput_Load()
{
    g_XInputLoaded = host::Input_Start();
}

bool XInput_IsLoaded()
{
    return g_XInputLoaded;
}

bool XInput_IsEnabled()
{
    // Needs both the started host input and the game's own setting.
    return g_XInputLoaded && (g_WindowSettings.featureFlags & WINDOW_FEATURE_XINPUT);
}

void Gamepad_WarnNoXInput()
{
    // Warns at most once per run, and not at all once loading has succeeded.
    if (g_XInputLoaded || g_WarnedNoXInput)
        return;
    g_WarnedNoXInput = true;
    g_pDebugConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

// Finds newly attached pads, which XInput_Poll cannot do because it skips unconnected ones.
// Neither the game's setting nor the window's focus matters here.
void XInput_Rescan()
{
    host::Input_Update();
    // The pad table may be shorter than the user slots, or empty before it is set up.
    const int32_t slots = std::min<int32_t>(int32_t(g_Gamepads.size()), host::XUSER_MAX_COUNT);
    for (int32_t slot = 0; slot < slots; ++slot) {
        if (g_Gamepads[size_t(slot)])
            ScanSlot(slot, g_Gamepads[size_t(slot)]);
    }
}

void XInput_Poll()
{
    // While the window is inactive, no pad is read and no vibration is sent.
    if (!XInput_IsEnabled() || !GameWindowActive())
        return;
    const int32_t slots = std::min<int32_t>(int32_t(g_Gamepads.size()), host::XUSER_MAX_COUNT);
    for (int32_t slot = 0; slot < slots; ++slot) {
        GamepadDevice* pad = g_Gamepads[size_t(slot)];
        if (pad && pad->connected)
            PollSlot(slot, pad);
    }
}
