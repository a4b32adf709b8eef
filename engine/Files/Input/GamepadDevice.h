// One gamepad: analogue button, axis and hat values with the previous poll's
// copy, the settings that turn them into held, pressed and released states,
// its hardware mapping and its identity. The pad table holds every pad; a
// script names a pad by its slot (0 to 3 XInput, 4 and up DirectInput).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Value/RValue.h"

struct GamepadMapping;

// A named per-pad setting.
struct GamepadOption {
    char* name;
    RValue value;
    uint8_t changed;
};

// Code bits of the queries.
constexpr int32_t GAMEPAD_CODE_AXIS_AS_BUTTON = 0x1000;  // button queries: read an axis half
constexpr int32_t GAMEPAD_CODE_NEGATIVE_HALF = 0x2000;
constexpr int32_t GAMEPAD_CODE_BUTTON_AS_AXIS = 0x1000;  // axis query: read a button
constexpr int32_t GAMEPAD_CODE_INVERT = 0x8000;

// Hat masks.
constexpr int32_t GAMEPAD_HAT_UP = 1;
constexpr int32_t GAMEPAD_HAT_RIGHT = 2;
constexpr int32_t GAMEPAD_HAT_DOWN = 4;
constexpr int32_t GAMEPAD_HAT_LEFT = 8;

// Slots 0 to 3 are the XInput pads.
constexpr int32_t GAMEPAD_XINPUT_SLOTS = 4;

// The async system event a pad's connection change raises.
constexpr int32_t GAMEPAD_SYSTEM_EVENT = 75;

struct GamepadDevice {
    GamepadDevice(int32_t initialButtons, int32_t initialAxes);
    ~GamepadDevice();
    GamepadDevice(const GamepadDevice&) = delete;
    GamepadDevice& operator=(const GamepadDevice&) = delete;

    // A change posts "gamepad discovered" or "gamepad lost"; false clears every value.
    void SetConnected(bool flag);
    // Current values move to previous; a null array keeps its current values.
    void SetState(const float* newButtons, const float* newAxes);
    void SetStateWithHats(const float* newButtons, const float* newAxes, const int32_t* newHats);
    void Resize(int32_t newButtonCount, int32_t newAxisCount);
    void Resize(int32_t newButtonCount, int32_t newAxisCount, int32_t newHatCount);
    void SetDescription(const char* text);
    void SetVibration(float left, float right);
    // The product GUID: its text, and the database's mapping for it (or none).
    void SetGUID(const uint8_t guid[16]);
    // A mapping string the pad owns; none when it does not parse.
    void TestMapping(const char* text);
    void RemoveMapping();
    // The mapping as text (a new block the caller frees), or null.
    char* GetMappingString() const;
    GamepadOption* FindOption(const char* optionName);
    bool SetOption(const char* optionName, const RValue* value);
    // Pads here have no light bar.
    void SetColour(int32_t) { }

    bool connected = false;
    int32_t buttonCount;
    int32_t axisCount;
    int32_t hatCount = 0;
    std::vector<float> previousButtons;
    std::vector<float> buttons;
    std::vector<float> axes;
    std::vector<float> previousAxes;
    std::vector<int32_t> hats;
    std::vector<int32_t> previousHats;
    GamepadMapping* mapping = nullptr;
    std::string guid;  // empty: none (every XInput pad)
    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float vibrationLeft = 0.0f;
    float vibrationRight = 0.0f;
    char description[512] = {};
    std::vector<GamepadOption> options;

private:
    void ReleaseMapping();
};

// Queries; a negative code gives 0 or false.
float Gamepad_ButtonValue(const GamepadDevice* pad, int32_t code);
bool Gamepad_ButtonDown(const GamepadDevice* pad, int32_t code);
bool Gamepad_ButtonPressed(const GamepadDevice* pad, int32_t code);
bool Gamepad_ButtonReleased(const GamepadDevice* pad, int32_t code);
float Gamepad_AxisValue(const GamepadDevice* pad, int32_t code);
int32_t Gamepad_HatValue(const GamepadDevice* pad, int32_t hat);
// The counts of a connected pad, else 0.
int32_t Gamepad_ButtonCount(const GamepadDevice* pad);
int32_t Gamepad_AxisCount(const GamepadDevice* pad);
int32_t Gamepad_HatCount(const GamepadDevice* pad);

// The script's button and axis constants (0x8001 ..) as the slot's codes.
int32_t Gamepad_MapButtonConstant(int32_t slot, int32_t code);
int32_t Gamepad_MapAxisConstant(int32_t slot, int32_t code);

// The pad table: slots never move; an entry may be null.
extern std::vector<GamepadDevice*> g_Gamepads;
void Gamepad_SetCount(int32_t count);
// The pad of a slot, or null for a slot outside the table.
GamepadDevice* Gamepad_Get(int32_t slot);
// Posts "gamepad discovered" for every connected pad (the game restarted).
void Gamepad_RepostDiscovered();
// Posts "gamepad discovered" or "gamepad lost" with the slot.
void Gamepad_PostConnection(int32_t slot, bool connected);
