/*
 * Reads the game header chunk into g_GameHeader in two passes. The pre-scan takes the names,
 * flags, splash mode and version facts; the later load takes the identity, id counters, room order
 * and game speed. The pre-scan must run first, because the load decides whether a game speed
 * follows from the version-2 flag set there. Both passes check the chunk's size for the format
 * version before reading version-dependent fields, and a chunk that is too short ends the process.
 */
#include "Lumbrix/GameHeader.h"

#include <algorithm>
#include <cstring>

#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

GameHeader g_GameHeader;
bool g_GameVersion2 = false;

namespace {

constexpr uint32_t kWindowFieldsEnd = 72;
constexpr uint32_t kKeptStart = 72;

// The bytes the early read needs by format version: every field it reads
// lies in the chunk.
uint32_t PreScanSize(int32_t version)
{
    // Sizes follow the last field read: format 14 reads a word at 124 and so needs 128 bytes,
    // format 10 one at 100 and needs 104.
    if (version >= 14)
        return 128;
    if (version >= 13)
        return 124;
    if (version >= 12)
        return 120;
    if (version >= 11)
        return 112;
    if (version >= 10)
        return 104;
    if (version >= 8)
        return kWindowFieldsEnd;
    // The word at 44 is the last one read for these formats.
    return 48;
}

// Where the room order's count lies; each later field displaced it.
uint32_t RoomOrderOffset(int32_t version)
{
    if (version < 8)
        return 44;
    if (version <= 9)
        return 100;
    if (version == 10)
        return 104;
    if (version == 11)
        return 112;
    if (version == 12)
        return 120;
    if (version == 13)
        return 124;
    return 128;
}

uint64_t ReadU64(const uint8_t* p)
{
    uint64_t value;
    memcpy(&value, p, 8);
    return value;
}

// The old text is freed before the new one is copied, so text must not point into *slot.
void GameHeader_ReplaceText(char** slot, const char* text)
{
    MemoryManager_Free(*slot);
    *slot = text ? MemAlloc_StrDup(text) : nullptr;
}

// The first two flags together give 4, and either one outranks the third: 0x600 gives 4, 0xA00
// gives 1 and 0x800 gives 3. With none set the current mode stays.
int32_t SplashModeFromFlags(uint32_t flags, int32_t current)
{
    if ((flags & GAME_FLAG_SPLASH_1) && (flags & GAME_FLAG_SPLASH_2))
        return 4;
    if (flags & GAME_FLAG_SPLASH_1)
        return 1;
    if (flags & GAME_FLAG_SPLASH_2)
        return 2;
    if (flags & GAME_FLAG_SPLASH_3)
        return 3;
    return current;
}

void ReadWindowFields(const uint8_t* chunk)
{
    GameHeader& h = g_GameHeader;
    h.windowWidth = GameData_ReadS32(chunk + 60);
    h.windowHeight = GameData_ReadS32(chunk + 64);
    h.flags = GameData_ReadU32(chunk + 68);
    // Only the copy in the header loses the bit; the chunk keeps it. Both passes call this, so the
    // option survives the second read.
    if (g_CommandLine.inAWindow)
        h.flags &= ~GAME_FLAG_FULLSCREEN;
}

void CheckSize(uint32_t size, uint64_t needed, const char* what)
{
    if (needed > size)
        GameData_Fail("%s needs %llu bytes, the header has %u", what, static_cast<unsigned long long>(needed), size);
}

}  // namespace

void GameHeader_PreScan(const uint8_t* chunk, uint32_t size)
{
    GameHeader& h = g_GameHeader;
    // The version is byte 1, so two bytes must exist before the size for that version can be
    // worked out.
    CheckSize(size, 2, "the format version");
    const int32_t version = chunk[1];
    CheckSize(size, PreScanSize(version), "the header of this format version");
    h.chunk = chunk;
    h.formatVersion = version;
    h.debug = chunk[0];
    const char* config = GameData_String(GameData_ReadU32(chunk + 8), "configuration name");
    // Offset 0 gives a null text: the configuration name then falls back to "Default", while the
    // game name stays null.
    GameHeader_ReplaceText(&h.configName, config ? config : "Default");
    GameHeader_ReplaceText(&h.gameName, GameData_String(GameData_ReadU32(chunk + 40), "game name"));
    h.gameId = GameData_ReadU32(chunk + 20);

    // Before format 8 the size check does not cover a flags word, so the flags already in the
    // header are used.
    const uint32_t flags = version >= 8 ? GameData_ReadU32(chunk + 68) : h.flags;
    h.splashMode = SplashModeFromFlags(flags, h.splashMode);
    // Set here but not cleared, and GameHeader_Free carries it over, so the restriction outlasts
    // the game that asked for it.
    if (flags & GAME_FLAG_RESTRICTED)
        h.restricted = true;
    const uint32_t displayOffset = version >= 10 ? GameData_ReadU32(chunk + 100) : 0;
    if (version >= 10 && (h.splashMode == 2 || h.splashMode == 3) && displayOffset != 0)
        GameHeader_ReplaceText(&h.displayName, GameData_String(displayOffset, "display name"));
    if (version >= 11)
        h.kept104 = ReadU64(chunk + 104);
    // Formats before 12 have no such field and get all bits set, so a test for any single bit
    // succeeds.
    h.featureFlags = version >= 12 ? ReadU64(chunk + 112) : ~uint64_t(0);
    if (version >= 14) {
        h.kept120 = GameData_ReadU32(chunk + 120);
        h.kept124 = GameData_ReadU32(chunk + 124);
    }
    if (version >= 8)
        ReadWindowFields(chunk);
    h.newCodeFormat = version >= 15;
    g_GameVersion2 = GameData_ReadS32(chunk + 44) >= 2;
    g_ConsoleSettings.version2 = g_GameVersion2;
}

bool GameHeader_LoadChunk(const uint8_t* chunk, uint32_t size)
{
    GameHeader& h = g_GameHeader;
    CheckSize(size, 2, "the format version");
    const int32_t version = chunk[1];
    const uint32_t roomOrderAt = RoomOrderOffset(version);
    CheckSize(size, uint64_t(roomOrderAt) + 4, "the room order");
    h.chunk = chunk;
    h.formatVersion = version;
    h.gameId = GameData_ReadU32(chunk + 20);
    memcpy(h.identifier, chunk + 24, sizeof(h.identifier));
    h.lastInstanceId = GameData_ReadS32(chunk + 12);
    h.lastTileId = GameData_ReadS32(chunk + 16);
    if (version >= 8) {
        CheckSize(size, kWindowFieldsEnd, "the window fields");
        ReadWindowFields(chunk);
    }
    // Older headers may end before these bytes: only what the chunk holds is kept.
    memset(h.kept72, 0, sizeof(h.kept72));
    // A chunk of 84 bytes fills the first 12 of the 28 kept bytes and leaves the other 16 zero.
    if (size > kKeptStart)
        memcpy(h.kept72, chunk + kKeptStart, std::min<size_t>(size - kKeptStart, sizeof(h.kept72)));

    const int32_t count = GameData_ReadS32(chunk + roomOrderAt);
    // Must precede the size arithmetic: with the count at offset 128, a count of -1 would wrap
    // listEnd to 128 and pass the check.
    if (count < 0)
        GameData_Fail("negative room order count %d", count);
    const uint64_t listEnd = uint64_t(roomOrderAt) + 4 + 4 * uint64_t(count);
    CheckSize(size, listEnd, "the room order");
    MemoryManager_Free(h.roomOrder);
    // An owned copy, replaced on every load; an empty order is a null pointer with count 0.
    h.roomOrder = count ? static_cast<int32_t*>(LX_ALLOC(4 * uint64_t(count), false)) : nullptr;
    if (count)
        memcpy(h.roomOrder, chunk + roomOrderAt + 4, 4 * size_t(count));
    h.roomOrderCount = count;

    if (!GameHeader_HasGameSpeed())
        return true;
    // In format 14 with 3 rooms the list ends at 128 + 4 + 12 = 144, so the speed lies at 184 and
    // the chunk needs 188 bytes.
    const uint64_t speedAt = listEnd + 40;
    CheckSize(size, speedAt + 4, "the game speed");
    float fps;
    memcpy(&fps, chunk + speedAt, 4);
    h.gameSpeed = fps;
    return true;
}

bool GameHeader_HasWindowFields()
{
    return g_GameHeader.formatVersion >= 8;
}

bool GameHeader_HasGameSpeed()
{
    // Combines the format version with the flag from the pre-scan, so the answer is meaningful
    // only after that pass.
    return g_GameHeader.formatVersion > 13 && g_GameVersion2;
}

void GameHeader_Free()
{
    GameHeader& h = g_GameHeader;
    MemoryManager_Free(h.configName);
    MemoryManager_Free(h.gameName);
    MemoryManager_Free(h.displayName);
    MemoryManager_Free(h.roomOrder);
    // The reset below would put the splash mode back to 3 and clear the restriction, so both are
    // saved across it.
    const int32_t splashMode = h.splashMode;
    const bool restricted = h.restricted;
    h = GameHeader{};
    h.splashMode = splashMode;
    h.restricted = restricted;
}
