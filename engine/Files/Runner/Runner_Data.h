// Loading the game data file: the pre-scan, the chunk dispatcher with its
// chunk owners, the binding of the compiled game's link table, the game's
// preparation, and the files and folders beside the game file.
#pragma once

#include <cstdint>

// What the dispatcher keeps of the chunks it reads in place.
struct LoadedChunks {
    int32_t* globalInit;  // GLOB: code indexes
    int32_t globalInitCount;
    int32_t* gameEnd;  // LXEN: code indexes
    int32_t gameEndCount;  // -1 once they ran
    const char** features;  // FEAT
    int32_t featureCount;
    int32_t* texturePageIds;  // TXTR: runtime page id per texture record
    int32_t textureCount;
};
extern LoadedChunks g_Chunks;

// Registers every builtin family; the pre-scan calls it once it has read the
// header. Start-up sets it; without one no family is registered.
using BuiltinRegistrar = void (*)();
void Runner_SetBuiltinRegistrar(BuiltinRegistrar registrar);

// "Get Resolution": checks the container, reads VARI, STRG, CODE and the
// header, and registers every builtin family. Ends the process on a file
// whose size or chunks do not fit, or that has no header.
void GameData_PreScan(uint8_t* data, uint32_t size);
// "Do The Work": logs "LoadGameData()" and dispatches every chunk.
bool LoadGameData();
// The dispatcher: false after an unknown chunk (all chunks are still read).
bool GameData_ProcessChunks(uint8_t* data, uint32_t size);
bool PrepareGame();
bool Runner_InitGraphics();
// Frees what the pass loaded, so that a restarted pass starts clean.
void GameData_Free();

// Reads the ".vxdebug" file beside the game file when it is there.
void DebugInfo_LoadBeside(const char* gamePath);
// The debug record of a code object, or null.
const uint8_t* DebugInfo_FindCode(int32_t codeIndex);
// The whole file as it was read, or null when none was.
const uint8_t* DebugInfo_Bytes(uint32_t* size);
void DebugInfo_Free();

// The readers of the chunks the loader reads itself.
bool Function_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Texture_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
void Code_ConvertOldBytecode(uint8_t* chunk, uint32_t size);
void GlobalInit_LoadChunk(uint8_t* chunk, uint32_t size);
void GameEnd_LoadChunk(uint8_t* chunk, uint32_t size);
void Feature_LoadChunk(uint8_t* chunk, uint32_t size);
void TexturePage_LoadChunk(uint8_t* chunk, uint32_t size);
// Checks a SCPT chunk before the scripts read it.
void Script_CheckChunk(const uint8_t* chunk, uint32_t size);
