#include "Files/Runner/Runner_Form.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "Files/Code/GameLink.h"
#include "Files/Code/RValue.h"
#include "Files/Option/Options.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/MemoryManager.h"
#include "Win32/Console.h"
#include "Win32/MessageBox.h"
#include "Win32/RunnerExit.h"

uint8_t* g_GameData = nullptr;
uint32_t g_GameDataSize = 0;
bool g_GameFileInBundle = false;

namespace {

GameLinkFiller g_LinkFiller = nullptr;

bool IsRegularFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The whole file in one memory-manager block; null when it cannot be read.
uint8_t* ReadWholeFile(const char* path, uint32_t* size)
{
    if (!IsRegularFile(path))
        return nullptr;
    FILE* file = fopen(path, "rb");
    if (!file)
        return nullptr;
    uint8_t* data = nullptr;
    if (fseek(file, 0, SEEK_END) == 0) {
        const long length = ftell(file);
        if (length > 0 && uint64_t(length) <= UINT32_MAX && fseek(file, 0, SEEK_SET) == 0) {
            data = static_cast<uint8_t*>(LX_ALLOC(uint64_t(length), false));
            if (data && fread(data, 1, size_t(length), file) != size_t(length)) {
                MemoryManager_Free(data);
                data = nullptr;
            }
            *size = uint32_t(length);
        }
    }
    fclose(file);
    return data;
}

bool IsFormHeader(const uint8_t* data, uint32_t size)
{
    return size >= 4 && (memcmp(data, "FORM", 4) == 0 || memcmp(data, "MROF", 4) == 0);
}

[[noreturn]] void FailToFindGame(const char* path)
{
    char message[1024];
    snprintf(message, sizeof(message), "Unable to find game!!: %s", path ? path : "");
    Win32_MessageBox(message);
    Runner_Exit(1);
}

void FillGameLink()
{
    if (!g_LinkFiller || g_pGameLink)
        return;
    g_pGameLink = new GameLinkRecord{};
    g_LinkFiller(g_pGameLink);
}

}  // namespace

void Runner_SetGameLinkFiller(GameLinkFiller filler)
{
    g_LinkFiller = filler;
}

void RunnerLoadGame()
{
    g_pDebugConsole->Output("RunnerLoadGame: %s\n", g_GameFilePath ? g_GameFilePath : "");
    FillGameLink();
    if (!g_GameFilePath || !*g_GameFilePath)
        FailToFindGame("");
    g_GameFileInBundle = IsRegularFile(g_GameFilePath);
    if (!g_GameFileInBundle)
        g_pDebugConsole->Output("not in bundle\n");
    g_pDebugConsole->Output("RunnerLoadGame() - %s\n", g_GameFilePath);
    Options_LoadIniBeside(g_GameFilePath);
    DebugInfo_LoadBeside(g_GameFilePath);
    g_pDebugConsole->Output("Reading File %s\n", g_GameFilePath);
    MemoryManager_Free(g_GameData);
    g_GameDataSize = 0;
    g_GameData = ReadWholeFile(g_GameFilePath, &g_GameDataSize);
    if (!g_GameData) {
        g_pOutputConsole->Output("FAILED to load File %s\n", g_GameFilePath);
        FailToFindGame(g_GameFilePath);
    }
    g_pDebugConsole->Output("Loaded File %s(%d)\n", g_GameFilePath, int(g_GameDataSize));
    if (!IsFormHeader(g_GameData, g_GameDataSize)) {
        g_pErrorConsole->Output("%s is not a game data file: it does not start with FORM\n", g_GameFilePath);
        FailToFindGame(g_GameFilePath);
    }
    g_pDebugConsole->Output("IFF wad found\n");
}

void RunnerLoadGame_Free()
{
    MemoryManager_Free(g_GameData);
    g_GameData = nullptr;
    g_GameDataSize = 0;
}
