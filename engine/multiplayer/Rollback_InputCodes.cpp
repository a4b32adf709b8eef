/*
 * Turns a key code into a device source, a bit width and a current value. Rollback_InputSource is
 * the one place that sorts codes; the width and the device read both switch on its result, so they
 * cannot disagree about a code. Values are scaled to whole numbers that fit their width, because
 * the input blocks hold only bits.
 */
#include "multiplayer/Rollback_InputCodes.h"

#include <bit>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Input/GamepadDevice.h"
#include "Files/Input/IO_Main.h"
#include "Files/Room/WindowView.h"

namespace {

// The bit lengths of the largest stored values: 250 for an analogue button,
// 500 for an axis, 16000 for a window position.
constexpr int32_t kAnalogueBits = std::bit_width(250u);
// 500 lies between 256 and 511, hence 9 bits.
constexpr int32_t kAxisBits = std::bit_width(500u);
// 16000 lies between 8192 and 16383, hence 14 bits.
constexpr int32_t kWindowBits = std::bit_width(16000u);
// The full width of an int32_t, so negative room positions keep their sign bit.
constexpr int32_t kRoomBits = 32;

uint32_t PadValue(const GamepadDevice* pad, RollbackInputSource source, int32_t keyCode)
{
    switch (source) {
    case ROLLBACK_SOURCE_PAD_BUTTON:
        return Gamepad_ButtonDown(pad, Gamepad_MapButtonConstant(ROLLBACK_PAD_SLOT, keyCode)) ? 1 : 0;
    case ROLLBACK_SOURCE_PAD_ANALOGUE: {
        const float value = Gamepad_ButtonValue(pad, Gamepad_MapButtonConstant(ROLLBACK_PAD_SLOT, keyCode));
        // Half pressed, 0.5, is stored as 125; fully pressed as 250.
        return uint32_t(Real_ToInt32(value * 250.0f));
    }
    default: {
        const float value = Gamepad_AxisValue(pad, Gamepad_MapAxisConstant(ROLLBACK_PAD_SLOT, keyCode));
        // Moves -1 to 1 onto 0 to 500, so no sign has to be stored: -1 gives 0, the centre gives
        // 250 and 1 gives 500.
        return uint32_t(Real_ToInt32((value + 1.0f) * 500.0f * 0.5f));
    }
    }
}

}  // namespace

RollbackInputSource Rollback_InputSource(int32_t keyCode)
{
    if (keyCode >= 1 && keyCode <= 5)
        return ROLLBACK_SOURCE_MOUSE_BUTTON;
    // Must come before the button range below, which contains both of these codes.
    if (keyCode == 32775 || keyCode == 32776)
        return ROLLBACK_SOURCE_PAD_ANALOGUE;
    if (keyCode >= 32769 && keyCode <= 32784)
        return ROLLBACK_SOURCE_PAD_BUTTON;
    if (keyCode >= 32785 && keyCode <= 32788)
        return ROLLBACK_SOURCE_PAD_AXIS;
    // Relies on the enum listing these six sources in code order: 40964 is offset 4 from
    // ROLLBACK_SOURCE_ROOM_X, the wheel up. Reordering the enum would misread the codes.
    if (keyCode >= 40960 && keyCode <= 40965)
        return RollbackInputSource(ROLLBACK_SOURCE_ROOM_X + (keyCode - 40960));
    return ROLLBACK_SOURCE_KEY;
}

// Both packing and reading back step by these widths, so changing one moves every later input in
// the block.
int32_t Rollback_InputWidth(int32_t keyCode)
{
    switch (Rollback_InputSource(keyCode)) {
    case ROLLBACK_SOURCE_PAD_ANALOGUE:
        return kAnalogueBits;
    case ROLLBACK_SOURCE_PAD_AXIS:
        return kAxisBits;
    case ROLLBACK_SOURCE_ROOM_X:
    case ROLLBACK_SOURCE_ROOM_Y:
        return kRoomBits;
    case ROLLBACK_SOURCE_WINDOW_X:
    case ROLLBACK_SOURCE_WINDOW_Y:
        return kWindowBits;
    // Keys, mouse buttons, pad buttons and the two wheel codes are plain on or off.
    default:
        return 1;
    }
}

int32_t Rollback_MouseRoomX()
{
    int32_t x = 0, y = 0;
    Window_ToRoomPosition(IO_DeviceRawX(ROLLBACK_MOUSE_DEVICE), 0, &x, &y);
    return x;
}

int32_t Rollback_MouseRoomY()
{
    int32_t x = 0, y = 0;
    Window_ToRoomPosition(0, IO_DeviceRawY(ROLLBACK_MOUSE_DEVICE), &x, &y);
    return y;
}

bool Rollback_ReadDevice(int32_t keyCode, uint32_t* value)
{
    const RollbackInputSource source = Rollback_InputSource(keyCode);
    switch (source) {
    case ROLLBACK_SOURCE_MOUSE_BUTTON:
        *value = IO_MouseButtonDown(keyCode, ROLLBACK_MOUSE_DEVICE) ? 1 : 0;
        return true;
    case ROLLBACK_SOURCE_PAD_BUTTON:
    case ROLLBACK_SOURCE_PAD_ANALOGUE:
    case ROLLBACK_SOURCE_PAD_AXIS: {
        const GamepadDevice* pad = Gamepad_Get(ROLLBACK_PAD_SLOT);
        // The value is left untouched, so the caller must have set it beforehand or ignore it.
        if (!pad)
            return false;
        *value = PadValue(pad, source, keyCode);
        return true;
    }
    case ROLLBACK_SOURCE_ROOM_X:
        *value = uint32_t(Rollback_MouseRoomX());
        return true;
    case ROLLBACK_SOURCE_ROOM_Y:
        *value = uint32_t(Rollback_MouseRoomY());
        return true;
    case ROLLBACK_SOURCE_WINDOW_X:
        *value = uint32_t(IO_DeviceRawX(ROLLBACK_MOUSE_DEVICE));
        return true;
    case ROLLBACK_SOURCE_WINDOW_Y:
        *value = uint32_t(IO_DeviceRawY(ROLLBACK_MOUSE_DEVICE));
        return true;
    case ROLLBACK_SOURCE_WHEEL_UP:
        *value = IO_WheelUp(ROLLBACK_MOUSE_DEVICE) ? 1 : 0;
        return true;
    case ROLLBACK_SOURCE_WHEEL_DOWN:
        *value = IO_WheelDown(ROLLBACK_MOUSE_DEVICE) ? 1 : 0;
        return true;
    // Any code outside the named ranges is taken as a keyboard key.
    default:
        *value = IO_KeyDown(keyCode) ? 1 : 0;
        return true;
    }
}
