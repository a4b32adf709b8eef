/*
 * Owns the single g_GameState and the memory behind its pointers: three counted caption strings
 * and the working directory buffer. Variable_InitGameState frees what an earlier run left before
 * restoring the defaults, so it can be called again. The directory is then made at most once, from
 * the game file's path, and stays until Variable_FreeGameState clears it.
 */
#include "Files/Variable/Variable_GameState.h"

#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

GameState g_GameState;

namespace {

// A line of 73 "#".
constexpr char kRule[] = "#########################################################################\n";
// 73 characters, the line break and the terminator.
static_assert(sizeof(kRule) == 73 + 2);

void ReleaseText(RefString** text)
{
    if (*text)
        RefString_Release(*text);
    *text = nullptr;
}

}  // namespace

void Variable_InitGameState()
{
    // Must come before the assignment below, which overwrites the pointers and would leak what
    // they own.
    Variable_FreeGameState();
    g_GameState = GameState{};
    g_GameState.captionHealth = new RefString("Health: ");
}

void Variable_FreeGameState()
{
    ReleaseText(&g_GameState.captionScore);
    ReleaseText(&g_GameState.captionLives);
    ReleaseText(&g_GameState.captionHealth);
    MemoryManager_Free(g_GameState.workingDirectory);
    g_GameState.workingDirectory = nullptr;
}

void Variable_InitWorkingDirectory()
{
    if (g_GameState.workingDirectory)
        return;
    const char* path = g_GameFilePath ? g_GameFilePath : "";
    const char* separator = strrchr(path, '/');
    if (!separator)
        separator = strrchr(path, '\\');
    // The separator is kept: "/games/a.win" has its last one at offset 6, so 7 characters,
    // "/games/", are copied. A path with no separator, or with its only one at the very start,
    // gives an empty directory.
    const size_t length = separator && separator != path ? size_t(separator - path) + 1 : 0;
    auto* directory = static_cast<char*>(LX_ALLOC(length + 1, true));
    memcpy(directory, path, length);
    g_GameState.workingDirectory = directory;
    // The empty directory is already stored, so later calls return early; only the console output
    // is skipped.
    if (length == 0)
        return;
    g_pDebugConsole->Output("%s", kRule);
    g_pDebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", directory);
    g_pDebugConsole->Output("%s", kRule);
}
