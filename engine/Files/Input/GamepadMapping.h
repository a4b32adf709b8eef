// The hardware mapping database: text lines of the form "GUID,name,key:value,..."
// that tell how a raw controller's buttons, axes and hats make up a standard pad.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t GAMEPAD_BINDING_NONE = 0;
constexpr int32_t GAMEPAD_BINDING_AXIS = 1;
constexpr int32_t GAMEPAD_BINDING_BUTTON = 2;
constexpr int32_t GAMEPAD_BINDING_HAT = 3;

// Modifier bits of a binding: '+', '-' and '~' in its value.
constexpr int32_t GAMEPAD_MODIFIER_PLUS = 1;
constexpr int32_t GAMEPAD_MODIFIER_MINUS = 2;
constexpr int32_t GAMEPAD_MODIFIER_INVERT = 4;

constexpr int32_t GAMEPAD_PLATFORM_WINDOWS = 0;
constexpr int32_t GAMEPAD_PLATFORM_MACOS = 1;
constexpr int32_t GAMEPAD_PLATFORM_ANDROID = 4;
constexpr int32_t GAMEPAD_PLATFORM_LINUX = 6;
// Raw devices number their buttons and axes as Linux does, so lookups and
// lines without a platform use its code.
constexpr int32_t GAMEPAD_PLATFORM_HERE = GAMEPAD_PLATFORM_LINUX;

// Binding numbers: 0 "a" .. 19 "righty", 20 "back" (g_GamepadMappingKeys).
constexpr int32_t GAMEPAD_BINDING_COUNT = 21;
constexpr int32_t GAMEPAD_BINDING_LEFTX = 16;
constexpr int32_t GAMEPAD_BINDING_BACK = 20;
extern const char* const g_GamepadMappingKeys[GAMEPAD_BINDING_COUNT];

// One binding as the parser reads it and the pad code uses it.
struct GamepadBinding {
    int32_t index = -1;
    int32_t hatMask = -1;
    int8_t kind = GAMEPAD_BINDING_NONE;
    int8_t modifiers = 0;
};

// The database holds every mapping, so a record with its GUID and name fits
// a 256-byte block for the usual names: each binding keeps its kind and
// modifiers in one byte and its two numbers in a byte each, a number outside
// what a byte holds in a 32-bit word after the record.
struct GamepadMapping {
    GamepadMapping* next = nullptr;
    char* guid = nullptr;
    char* name = nullptr;  // in the GUID's block, after its end
    int32_t platform = GAMEPAD_PLATFORM_HERE;
    bool inDatabase = false;

    GamepadBinding Binding(int32_t number) const;

    // The mapping as a line: GUID, name, platform, then the bound keys in
    // binding order, each followed by a comma. A new block; the caller frees it.
    char* ToString() const;

    // Bytes for the wide numbers of these bindings, which follow the record.
    static size_t WideBytes(const GamepadBinding (&bindings)[GAMEPAD_BINDING_COUNT]);
    // Stores the bindings; the record's block has WideBytes after it.
    void SetBindings(const GamepadBinding (&bindings)[GAMEPAD_BINDING_COUNT]);

private:
    uint8_t m_kinds[GAMEPAD_BINDING_COUNT] = {};  // kind | modifiers << 2
    uint8_t m_indexes[GAMEPAD_BINDING_COUNT] = {};
    uint8_t m_hatMasks[GAMEPAD_BINDING_COUNT] = {};

    int32_t Number(uint8_t stored) const;
};

// One mapping string as a new mapping outside the database, or null when it
// has fewer than two commas.
GamepadMapping* GamepadMapping_Parse(const char* text);
void GamepadMapping_Free(GamepadMapping* mapping);
// Every line of the text into the database; the number added. '#' lines are comments.
int32_t GamepadMapping_ParseText(const char* text, int32_t length);
// The file from the save area, else the bundle, through GamepadMapping_ParseText.
int32_t GamepadMapping_LoadFile(const char* name);
// Puts the mapping at the head of the database, which owns it from now on.
void GamepadMapping_Add(GamepadMapping* mapping);
// The newest mapping of this platform for the 16 GUID bytes, or null.
GamepadMapping* GamepadMapping_Find(const uint8_t guid[16]);
// The database's newest mapping; the rest follow through next.
GamepadMapping* GamepadMapping_Head();
// The 16 bytes as 32 lowercase hexadecimal digits and a NUL.
void GamepadMapping_GuidText(const uint8_t guid[16], char text[33]);

// The built-in text: the Windows comment and F710 lines, then SDL2's mappings.
std::string GamepadMapping_BuiltinText();
// The start-up sources in order: the built-in text, "gamecontrollerdb.txt",
// and SDL_GAMECONTROLLERCONFIG as one mapping string.
void GamepadMapping_AddStartupSources();
