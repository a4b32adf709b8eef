/*
 * Answers button, axis and hat queries from a pad's stored values and changes nothing. Held,
 * pressed and released share one threshold test, run on the current or the previous poll's arrays,
 * and analogue reads use the current arrays alone. Each query expects a non-null pad.
 */
#include <cmath>

#include "Files/Input/GamepadDevice.h"

namespace {

constexpr int32_t kAxisCodeBits = GAMEPAD_CODE_AXIS_AS_BUTTON | GAMEPAD_CODE_NEGATIVE_HALF | 0x4000;

// Whether a button code names a button, or an axis half, the pad has.
bool NamesButton(const GamepadDevice* pad, int32_t code)
{
    if (code < 0)
        return false;
    // Code 0x3003 leaves 3 once the flag bits are cleared, so it needs a pad with at least four
    // axes.
    if (code & GAMEPAD_CODE_AXIS_AS_BUTTON)
        return (code & ~kAxisCodeBits) < pad->axisCount;
    return code < pad->buttonCount;
}

float AxisHalf(const GamepadDevice* pad, const std::vector<float>& values, int32_t code)
{
    const float v = values[size_t(code & ~kAxisCodeBits)];
    const float dz = pad->axisDeadZone;
    // The negative half comes back positive so one threshold serves both halves: with a dead zone
    // of 0.2, -0.6 gives 0.6 and 0.6 gives 0. A value exactly on the dead zone gives 0.
    if (code & GAMEPAD_CODE_NEGATIVE_HALF)
        return v < -dz ? std::fabs(v) : 0.0f;
    return v > dz ? v : 0.0f;
}

float ButtonFrom(const GamepadDevice* pad, bool previous, int32_t code)
{
    if (!NamesButton(pad, code))
        return 0.0f;
    if (code & GAMEPAD_CODE_AXIS_AS_BUTTON)
        return AxisHalf(pad, previous ? pad->previousAxes : pad->axes, code);
    return previous ? pad->previousButtons[size_t(code)] : pad->buttons[size_t(code)];
}

bool Reaches(const GamepadDevice* pad, bool previous, int32_t code)
{
    // The range check is needed here too: ButtonFrom gives 0 for a code the pad lacks, and that
    // would reach a threshold of 0.
    return NamesButton(pad, code) && ButtonFrom(pad, previous, code) >= pad->buttonThreshold;
}

float ButtonAsAxis(const GamepadDevice* pad, int32_t code)
{
    const int32_t index = code & ~GAMEPAD_CODE_BUTTON_AS_AXIS;
    return index < pad->buttonCount ? pad->buttons[size_t(index)] : 0.0f;
}

}  // namespace

float Gamepad_ButtonValue(const GamepadDevice* pad, int32_t code)
{
    return ButtonFrom(pad, false, code);
}

bool Gamepad_ButtonDown(const GamepadDevice* pad, int32_t code)
{
    return Reaches(pad, false, code);
}

bool Gamepad_ButtonPressed(const GamepadDevice* pad, int32_t code)
{
    return Reaches(pad, false, code) && !Reaches(pad, true, code);
}

bool Gamepad_ButtonReleased(const GamepadDevice* pad, int32_t code)
{
    return NamesButton(pad, code) && !Reaches(pad, false, code) && Reaches(pad, true, code);
}

float Gamepad_AxisValue(const GamepadDevice* pad, int32_t code)
{
    if (code < 0)
        return 0.0f;
    if (code & GAMEPAD_CODE_BUTTON_AS_AXIS)
        return ButtonAsAxis(pad, code);
    const float s = (code & GAMEPAD_CODE_INVERT) ? -1.0f : 1.0f;
    const int32_t index = code & ~GAMEPAD_CODE_INVERT;
    if (index >= pad->axisCount)
        return 0.0f;
    const float v = pad->axes[size_t(index)];
    const float dz = pad->axisDeadZone;
    if (dz <= 0.0f)
        return v * s;
    if (std::fabs(v) < dz)
        return 0.0f;
    const float g = v >= 0.0f ? 1.0f : -1.0f;
    // A dead zone of 1 would make the division below divide by zero, so only the sign is kept.
    if (dz >= 1.0f)
        return g * s;
    // Rescales what lies beyond the dead zone to start at 0 and still reach 1: with a dead zone of
    // 0.2, -0.6 gives -(0.6 - 0.2) / 0.8 = -0.5.
    return g * (std::fabs(v) - dz) / (1.0f - dz) * s;
}

int32_t Gamepad_HatValue(const GamepadDevice* pad, int32_t hat)
{
    if (hat < 0 || hat >= pad->hatCount)
        return 0;
    return pad->hats[size_t(hat)];
}

int32_t Gamepad_ButtonCount(const GamepadDevice* pad)
{
    return pad->connected ? pad->buttonCount : 0;
}

int32_t Gamepad_AxisCount(const GamepadDevice* pad)
{
    return pad->connected ? pad->axisCount : 0;
}

int32_t Gamepad_HatCount(const GamepadDevice* pad)
{
    return pad->connected ? pad->hatCount : 0;
}
