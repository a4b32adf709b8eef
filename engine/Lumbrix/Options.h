// The game's settings as the OPTN chunk gives them.
#pragma once

#include <cstdint>

// Settings by their bit in the new OPTN layout.
constexpr uint32_t OPTION_FULLSCREEN = 1u << 0;
constexpr uint32_t OPTION_AUDIO_GROUPS = 1u << 2;
constexpr uint32_t OPTION_SHOW_CURSOR = 1u << 4;
constexpr uint32_t OPTION_ALT_ENTER_FULLSCREEN = 1u << 9;
constexpr uint32_t OPTION_FREEZE_INACTIVE = 1u << 15;
constexpr uint32_t OPTION_ALL_ERRORS_FATAL = 1u << 21;
constexpr uint32_t OPTION_COLLISION_SWITCH = 1u << 27;
constexpr uint32_t OPTION_SANDBOX_OFF = 1u << 28;
constexpr uint32_t OPTION_ARRAY_SWITCH = 1u << 29;

struct OptionSettings {
    uint32_t flags = OPTION_ARRAY_SWITCH;
    int32_t firstValue;
    uint32_t windowColour;  // with alpha 0xFF
    int32_t secondValue;
    int32_t thirdValue;
    char* storedString;
    bool fourthValue;
    // The named constants other than the two runner settings, in file order.
    char** constantNames;
    char** constantValues;
    int32_t constantCount;
    int32_t versionMajor;
    int32_t versionMinor;
    // The draw colour that Run_ResetFrameState restores: white unless the game names one.
    uint32_t resetDrawColour = 0xFFFFFF;
};
extern OptionSettings g_Options;

bool Option_Is(uint32_t bit);
