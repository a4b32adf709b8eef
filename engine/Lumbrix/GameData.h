// The game data file in memory and the checked reads every chunk reader
// makes of it: offsets, sizes and counts from the file are never trusted.
#pragma once

#include <cstdint>
#include <cstring>

// The loaded file: every absolute offset in it is counted from data.
extern uint8_t* g_pWadData;
extern uint32_t g_WadSize;
extern uint8_t* g_pWadEnd;

// The tag of the chunk being read, for the messages of a corrupt file.
extern char g_GameDataChunkTag[5];

// What the pre-scan keeps of the chunks it reads.
struct PreScanResult {
    const uint8_t* variables;  // the VARI body and its size / 4
    int32_t variableWords;
    const uint8_t* strings;  // the STRG offset array and its count
    int32_t stringCount;
    bool hasCode;
    bool hasHeader;
};
extern PreScanResult g_PreScan;

// Makes the file the one the checked reads see.
void GameData_SetImage(uint8_t* data, uint32_t size);

// Ends the process with exit code 1 after a fault of the game data, through
// the exit function (Runner_Exit unless a test or the fuzz harness set one).
[[noreturn]] void GameData_Exit();
// Writes "Corrupt game data (TAG): ..." to the error console and ends the process.
[[noreturn]] void GameData_Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

using GameDataExitFunction = void (*)(int code);
// Null restores Runner_Exit. A replacement must not return (it may throw).
void GameData_SetExitFunction(GameDataExitFunction function);

inline uint32_t GameData_ReadU32(const uint8_t* p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

inline int32_t GameData_ReadS32(const uint8_t* p)
{
    return int32_t(GameData_ReadU32(p));
}

inline float GameData_ReadF32(const uint8_t* p)
{
    float value;
    memcpy(&value, p, 4);
    return value;
}

inline void GameData_WriteU32(uint8_t* p, uint32_t value)
{
    memcpy(p, &value, 4);
}

// True when [p, p + length) lies inside the file.
bool GameData_Contains(const uint8_t* p, uint64_t length);
// The address of an absolute offset whose length bytes lie inside the file;
// fails the load otherwise.
uint8_t* GameData_At(uint32_t offset, uint64_t length, const char* what);
// Fails the load unless [p, p + length) lies inside the file.
void GameData_Check(const uint8_t* p, uint64_t length, const char* what);
// Fails the load unless count items of itemSize bytes from p lie inside the
// chunk [body, body + size).
void GameData_CheckInChunk(const uint8_t* body, uint32_t size, const uint8_t* p, uint64_t count, uint32_t itemSize,
                           const char* what);
// The NUL-terminated text at an absolute offset, null for 0; fails the load
// when the text does not end inside the file.
const char* GameData_String(uint32_t offset, const char* what);
// A word of a chunk body: fails the load when it lies outside the chunk.
uint32_t GameData_ChunkU32(const uint8_t* body, uint32_t size, uint64_t at, const char* what);
