/*
 * Holds the state of one pad: current and previous buttons, axes and hats, its mapping, motor
 * strengths and options. A back end first resizes the pad to its input counts, then sets the
 * state, which moves the current values to the previous ones, and then reports the connection.
 * Changes of connection become asynchronous events that carry the pad's index in g_Gamepads. A
 * mapping comes either from the database or from a parsed text, and that decides who frees it.
 */
#include "Files/Input/GamepadDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Text_Compare.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Input/GamepadMapping.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/MemoryManager.h"

namespace {

// NaN, which clamping keeps, stops the motor.
float MotorStrength(float value)
{
    // Out-of-range strengths are limited, so 1.5 becomes 1 and -0.5 becomes 0.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Gives -1 for a pad that is not in the table.
int32_t SlotOf(const GamepadDevice* pad)
{
    const auto found = std::find(g_Gamepads.begin(), g_Gamepads.end(), pad);
    return found == g_Gamepads.end() ? -1 : int32_t(found - g_Gamepads.begin());
}

}  // namespace

void Gamepad_PostConnection(int32_t slot, bool connected)
{
    const int32_t map = DsMap_CreateFromPairs(2, "event_type", 0.0, connected ? "gamepad discovered" : "gamepad lost",
                                              "pad_index", double(slot), static_cast<const char*>(nullptr));
    Async_PostMapEvent(map, GAMEPAD_SYSTEM_EVENT);
}

GamepadDevice::GamepadDevice(int32_t initialButtons, int32_t initialAxes)
    : buttonCount(initialButtons),
      axisCount(initialAxes),
      previousButtons(size_t(initialButtons)),
      buttons(size_t(initialButtons)),
      axes(size_t(initialAxes)),
      previousAxes(size_t(initialAxes))
{ }

GamepadDevice::~GamepadDevice()
{
    ReleaseMapping();
    for (GamepadOption& option : options) {
        MemoryManager_Free(option.name);
        RValue_Free(&option.value);
    }
}

// A mapping in the database is shared and must outlive the pad; any other belongs to this pad and
// is freed here. Every change of mapping goes through this method first.
void GamepadDevice::ReleaseMapping()
{
    if (mapping && !mapping->inDatabase)
        GamepadMapping_Free(mapping);
    mapping = nullptr;
}

// The event is posted only on a change, but a false flag clears the state each time, even if the
// pad was already disconnected.
void GamepadDevice::SetConnected(bool flag)
{
    const bool changed = flag != connected;
    connected = flag;
    if (changed)
        Gamepad_PostConnection(SlotOf(this), flag);
    if (flag)
        return;
    // Current and previous values are cleared together, so that comparing them shows no press or
    // release after the loss.
    std::fill(buttons.begin(), buttons.end(), 0.0f);
    std::fill(previousButtons.begin(), previousButtons.end(), 0.0f);
    std::fill(axes.begin(), axes.end(), 0.0f);
    std::fill(previousAxes.begin(), previousAxes.end(), 0.0f);
    std::fill(hats.begin(), hats.end(), 0);
    std::fill(previousHats.begin(), previousHats.end(), 0);
    // The options stay registered under their names; only their values are dropped.
    for (GamepadOption& option : options) {
        RValue_Free(&option.value);
        RValue_SetUndefined(&option.value);
        option.changed = 0;
    }
}

// The new arrays must hold at least buttonCount and axisCount values. Passing null keeps the
// current values, which then equal the previous ones.
void GamepadDevice::SetState(const float* newButtons, const float* newAxes)
{
    previousButtons = buttons;
    previousAxes = axes;
    if (newButtons)
        std::copy_n(newButtons, buttonCount, buttons.begin());
    if (newAxes)
        std::copy_n(newAxes, axisCount, axes.begin());
}

void GamepadDevice::SetStateWithHats(const float* newButtons, const float* newAxes, const int32_t* newHats)
{
    SetState(newButtons, newAxes);
    previousHats = hats;
    if (newHats)
        std::copy_n(newHats, hatCount, hats.begin());
}

// Called on each poll, so it acts only on a changed count; otherwise it would wipe the values that
// SetState is about to keep as previous. A changed count zeroes both the current and the previous
// values of that kind.
void GamepadDevice::Resize(int32_t newButtonCount, int32_t newAxisCount)
{
    if (newButtonCount != buttonCount) {
        buttonCount = newButtonCount;
        buttons.assign(size_t(newButtonCount), 0.0f);
        previousButtons.assign(size_t(newButtonCount), 0.0f);
    }
    if (newAxisCount != axisCount) {
        axisCount = newAxisCount;
        axes.assign(size_t(newAxisCount), 0.0f);
        previousAxes.assign(size_t(newAxisCount), 0.0f);
    }
}

void GamepadDevice::Resize(int32_t newButtonCount, int32_t newAxisCount, int32_t newHatCount)
{
    Resize(newButtonCount, newAxisCount);
    if (newHatCount != hatCount) {
        hatCount = newHatCount;
        hats.assign(size_t(newHatCount), 0);
        previousHats.assign(size_t(newHatCount), 0);
    }
}

void GamepadDevice::SetDescription(const char* text)
{
    if (!text || strcmp(text, description) == 0)
        return;
    strncpy(description, text, sizeof description - 1);
    // strncpy writes no terminator when the text fills the buffer, so a long description is cut
    // and ended here.
    description[sizeof description - 1] = '\0';
}

void GamepadDevice::SetVibration(float left, float right)
{
    vibrationLeft = MotorStrength(left);
    vibrationRight = MotorStrength(right);
}

// The old mapping is released before the lookup replaces it, and the pad has none when the
// database knows no such GUID.
void GamepadDevice::SetGUID(const uint8_t productGuid[16])
{
    ReleaseMapping();
    char text[33];
    GamepadMapping_GuidText(productGuid, text);
    guid = text;
    mapping = GamepadMapping_Find(productGuid);
}

// Replaces the pad's mapping with one parsed from text, leaving guid as it is.
void GamepadDevice::TestMapping(const char* text)
{
    ReleaseMapping();
    mapping = GamepadMapping_Parse(text);
}

void GamepadDevice::RemoveMapping()
{
    ReleaseMapping();
}

char* GamepadDevice::GetMappingString() const
{
    return mapping ? mapping->ToString() : nullptr;
}

// The name is matched without regard to case, and null finds nothing.
GamepadOption* GamepadDevice::FindOption(const char* optionName)
{
    if (!optionName)
        return nullptr;
    for (GamepadOption& option : options) {
        if (Text_CompareNoCase(option.name, optionName) == 0)
            return &option;
    }
    return nullptr;
}

// Sets only options that already exist; an unknown name gives false and adds nothing.
bool GamepadDevice::SetOption(const char* optionName, const RValue* value)
{
    GamepadOption* option = FindOption(optionName);
    if (!option)
        return false;
    // The old value is released and left undefined before the copy, so the copy never lands on a
    // value that still holds something.
    RValue_Free(&option->value);
    RValue_SetUndefined(&option->value);
    RValue_Copy(&option->value, value);
    option->changed = 1;
    return true;
}
