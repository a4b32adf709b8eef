// The game header (GEN8): format version, identity, window, room order and
// game speed, and the facts of it that code all over the runner asks about.
#pragma once

#include <cstdint>

// Header flags (offset 68).
constexpr uint32_t GAME_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t GAME_FLAG_SHRINK_TO_SCREEN = 0x10;
constexpr uint32_t GAME_FLAG_SHOW_CURSOR = 0x20;
constexpr uint32_t GAME_FLAG_SIZEABLE = 0x40;
constexpr uint32_t GAME_FLAG_SPLASH_1 = 0x200;
constexpr uint32_t GAME_FLAG_SPLASH_2 = 0x400;
constexpr uint32_t GAME_FLAG_SPLASH_3 = 0x800;
constexpr uint32_t GAME_FLAG_RESTRICTED = 0x1000;
constexpr uint32_t GAME_FLAG_ROAMING_SAVES = 0x2000;
constexpr uint32_t GAME_FLAG_BORDERLESS = 0x4000;
constexpr uint32_t GAME_FLAG_BUILTIN_SPLASH = 0x10000;

struct GameHeader {
    const uint8_t* chunk;  // the GEN8 body in the data file
    int32_t formatVersion;  // V, byte 1
    uint8_t debug;  // 0: the game runs with its debugging aids
    char* configName;
    char* gameName;  // may be null
    char* displayName;  // may be null
    uint32_t gameId;
    uint8_t identifier[16];
    int32_t windowWidth;
    int32_t windowHeight;
    uint32_t flags;
    uint8_t kept72[28];  // bytes 72 to 99, not interpreted
    uint64_t kept104;
    uint64_t featureFlags;
    uint32_t kept120;
    uint32_t kept124;
    int32_t splashMode = 3;
    bool newCodeFormat;  // V >= 15: the new CODE, VARI and FUNC layouts
    bool restricted;  // external_define, external_call and external_free are not registered
    int32_t lastInstanceId;
    int32_t lastTileId;
    int32_t* roomOrder;
    int32_t roomOrderCount;
    // The game speed in frames per second (version-2 games of format 14 and later).
    float gameSpeed;
};
extern GameHeader g_GameHeader;

// Set for games of the second format version (major version >= 2).
extern bool g_GameVersion2;

// The early read of the pre-scan, before anything else exists (GEN7, GEN8
// and GENL); sets the version-2 flag from the major version.
void GameHeader_PreScan(const uint8_t* chunk, uint32_t size);
// The dispatcher's read: identity, id counters, window, room order, speed.
// The loader hands what other subsystems start from to them.
bool GameHeader_LoadChunk(const uint8_t* chunk, uint32_t size);
// The header read holds the window fields (format 8 and later).
bool GameHeader_HasWindowFields();
// The header read holds the game speed (version-2 games of format 14 and later).
bool GameHeader_HasGameSpeed();
// Frees the owned texts and the room order; the next game starts clean.
void GameHeader_Free();
