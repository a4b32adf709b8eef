/*
 * Holds the bounds of the loaded game data and checks offsets, ranges and texts against them
 * before handing out pointers. A failed check prints the current chunk tag and ends the process,
 * so callers need no error path. GameData_SetImage has to come first, because the checks compare
 * with the size and end it sets.
 */
#include "Lumbrix/GameData.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/Console.h"
#include "Platform/RunnerExit.h"

uint8_t* g_pWadData = nullptr;
uint32_t g_WadSize = 0;
uint8_t* g_pWadEnd = nullptr;
char g_GameDataChunkTag[5] = "";
PreScanResult g_PreScan{};

namespace {

GameDataExitFunction g_ExitFunction = nullptr;

}  // namespace

void GameData_SetImage(uint8_t* data, uint32_t size)
{
    g_pWadData = data;
    g_WadSize = data ? size : 0;
    g_pWadEnd = data ? data + size : nullptr;
}

void GameData_SetExitFunction(GameDataExitFunction function)
{
    g_ExitFunction = function;
}

void GameData_Exit()
{
    // A replacement that throws leaves from here; Runner_Exit is reached when none is set.
    if (g_ExitFunction)
        g_ExitFunction(1);
    Runner_Exit(1);
}

void GameData_Fail(const char* format, ...)
{
    char what[512];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    // An empty tag means no chunk is being read yet, so the message names the outer FORM instead.
    g_pErrorConsole->Output("Corrupt game data (%s): %s\n", g_GameDataChunkTag[0] ? g_GameDataChunkTag : "FORM", what);
    GameData_Exit();
}

bool GameData_Contains(const uint8_t* p, uint64_t length)
{
    // p may equal the end, which admits an empty range there. Comparing length with the bytes left
    // avoids forming p + length, which could overflow.
    if (!g_pWadData || p < g_pWadData || p > g_pWadEnd)
        return false;
    return length <= uint64_t(g_pWadEnd - p);
}

uint8_t* GameData_At(uint32_t offset, uint64_t length, const char* what)
{
    if (uint64_t(offset) + length > g_WadSize)
        GameData_Fail("%s at %u outside the file", what, offset);
    return g_pWadData + offset;
}

void GameData_Check(const uint8_t* p, uint64_t length, const char* what)
{
    if (!GameData_Contains(p, length))
        GameData_Fail("%s outside the file", what);
}

void GameData_CheckInChunk(const uint8_t* body, uint32_t size, const uint8_t* p, uint64_t count, uint32_t itemSize,
                           const char* what)
{
    const uint8_t* end = body + size;
    // p is tested first, so end - p cannot be negative. With 72 bytes left, 6 items of 12 bytes
    // pass and 7 fail.
    if (p < body || p > end || count * itemSize > uint64_t(end - p))
        GameData_Fail("%s: %llu entries run past the end of the chunk", what, static_cast<unsigned long long>(count));
}

const char* GameData_String(uint32_t offset, const char* what)
{
    if (offset == 0)
        return nullptr;
    // The offset test must come first, or g_WadSize - offset would wrap and memchr would run past
    // the file.
    if (offset >= g_WadSize || !memchr(g_pWadData + offset, 0, g_WadSize - offset))
        GameData_Fail("%s: text at %u does not end inside the file", what, offset);
    return reinterpret_cast<const char*>(g_pWadData + offset);
}

uint32_t GameData_ChunkU32(const uint8_t* body, uint32_t size, uint64_t at, const char* what)
{
    // In a 12-byte chunk a word at 8 passes and one at 9 fails.
    if (at + 4 > size)
        GameData_Fail("%s: word at %llu past the end of the chunk", what, static_cast<unsigned long long>(at));
    return GameData_ReadU32(body + at);
}
