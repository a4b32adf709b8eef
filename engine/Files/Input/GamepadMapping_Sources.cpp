// The mappings the database starts with.
#include <cstring>
#include <string>

#include "Files/Input/GamepadMapping.h"
#include "Files/Platform/Platform_Env.h"
#include "Platform/MemoryManager.h"
#include "host/input/Input.h"

namespace {

// Windows lines are never looked up here; the controllers this system knows
// come from SDL2's own mappings.
constexpr const char* kWindowsText =
    "# Windows - DINPUT\n"
    "6d0419c2000000000000504944564944,Logitech F710 Gamepad,a:b1,b:b2,back:b8,dpdown:h0.4,dpleft:h0.8,"
    "dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,"
    "rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b0,y:b3,platform:Windows,\n";

}  // namespace

std::string GamepadMapping_BuiltinText()
{
    return kWindowsText + host::Input_ControllerMappings();
}

void GamepadMapping_AddStartupSources()
{
    const std::string builtin = GamepadMapping_BuiltinText();
    GamepadMapping_ParseText(builtin.data(), int32_t(builtin.size()));
    GamepadMapping_LoadFile("gamecontrollerdb.txt");
    char* config = Platform_GetEnv("SDL_GAMECONTROLLERCONFIG");
    if (!config)
        return;
    if (GamepadMapping* mapping = GamepadMapping_Parse(config))
        GamepadMapping_Add(mapping);
    MemoryManager_Free(config);
}
