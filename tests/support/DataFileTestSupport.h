// Shared fixtures of the game data tests: files from the writer in memory,
// consoles that collect what the loader writes, and the load as start-up runs it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/GameLink.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Function/Function_Families.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Platform/RunnerExit.h"
#include "tests/support/TestConsole.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

// A game file in memory from the memory manager, as start-up reads it; the
// loader refers into it in place.
class LoadedImage {
public:
    explicit LoadedImage(const std::vector<uint8_t>& bytes)
        : data(static_cast<uint8_t*>(LX_ALLOC(bytes.size() + 1, false))), size(uint32_t(bytes.size()))
    {
        memcpy(data, bytes.data(), bytes.size());
    }
    ~LoadedImage() { MemoryManager_Free(data); }
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;

    uint32_t Word(uint32_t at) const { return GameData_ReadU32(data + at); }

    uint8_t* data;
    uint32_t size;
};

// A builtin body that does nothing, for rows the tests only look up.
inline void NoOpBuiltin(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

// Forgets what an earlier load left, so that each test loads as a fresh pass.
inline void ResetLoaderState()
{
    // As at shutdown, the game's texture pages go before the file they point into.
    GR_Texture_FreeAll();
    GameData_Free();
    g_pGlobalObject = nullptr;
    g_pGameLink = nullptr;
    g_VarGlobalCount = 0;
    g_VarInstanceCount = 2;
    g_VarMaxLocals = 0;
    Error_SetReportFunction(nullptr);
}

// The pre-scan and the dispatcher; false when the load failed.
inline bool LoadImage(LoadedImage& image)
{
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    GameData_PreScan(image.data, image.size);
    return LoadGameData();
}

// Messages go to standard error, where death tests read them.
inline void RouteConsolesToStderr()
{
    static StderrConsole console;
    g_pErrorConsole = &console;
    g_pOutputConsole = &console;
}

// The load as start-up runs it: a failed load ends the process with code 1.
inline void LoadOrExit(const std::vector<uint8_t>& bytes)
{
    RouteConsolesToStderr();
    ResetLoaderState();
    LoadedImage image(bytes);
    if (!LoadImage(image)) {
        g_pErrorConsole->Output("Failed to load the game\n");
        Runner_Exit(1);
    }
    Runner_Exit(0);
}

// A header and whatever chunks follow.
inline lxdata::GameDataFile GameWith(lxdata::GameHeaderDesc header = {})
{
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header));
    return file;
}

inline uint32_t ReadWord(const std::vector<uint8_t>& bytes, uint32_t at)
{
    uint32_t value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The offset of the first chunk with this tag (its header), or 0.
inline uint32_t FindChunk(const std::vector<uint8_t>& bytes, const char* tag)
{
    for (uint32_t at = 8; at + 8 <= bytes.size(); at += 8 + ReadWord(bytes, at + 4)) {
        if (memcmp(bytes.data() + at, tag, 4) == 0)
            return at;
    }
    return 0;
}
