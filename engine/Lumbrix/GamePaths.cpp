/*
 * Derives the program directory from the game file's path and the save folder from the game's
 * name. The directory is worked out on each call, while the save folder is cached once found and
 * stays until it is reset.
 */
#include "Lumbrix/GamePaths.h"

#include <string>

#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "host/system/SavePath.h"

namespace {

std::string g_ProgramDirectory;
std::string g_SavePrePend;

}  // namespace

const char* GetProgramDirectory()
{
    // A bare file name lies in the current directory.
    const std::string path = g_GameFilePath ? g_GameFilePath : "";
    const size_t separator = path.find_last_of("/\\");
    // "games/demo/data.win" gives "games/demo/" and a bare name gives "./". The returned pointer
    // is good until the next call.
    g_ProgramDirectory = separator == std::string::npos ? "./" : path.substr(0, separator) + "/";
    return g_ProgramDirectory.c_str();
}

const char* GetSavePrePend()
{
    const char* gameName = g_GameHeader.gameName;
    // Before the header supplies a name the result is empty, and since empty is not cached, a
    // later call tries again.
    if (!g_SavePrePend.empty() || !gameName || !*gameName)
        return g_SavePrePend.c_str();
    if (!host::SavePath_IsFolderName(gameName)) {
        g_pErrorConsole->Output("The game name \"%s\" cannot name the save folder\n", gameName);
        return g_SavePrePend.c_str();
    }
    const std::string prefix = host::SavePath_ForGame(gameName, (g_GameHeader.flags & GAME_FLAG_ROAMING_SAVES) != 0);
    if (prefix.empty())
        return g_SavePrePend.c_str();
    g_SavePrePend = prefix;
    g_pDebugConsole->Output("SavePrePend = %s\n", g_SavePrePend.c_str());
    return g_SavePrePend.c_str();
}

void GetSavePrePend_Reset()
{
    g_SavePrePend.clear();
}
