// FUNC: every call site of a function in the bytecode gets the function's id.
#include <cstdio>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr uint32_t kRunnerFunctionRecordSize = 12;

// The file links the call sites into a chain: each argument word holds the
// distance to the next one until it becomes the id.
void PatchOccurrences(int32_t id, int32_t count, uint32_t first, bool newFormat)
{
    // Each occurrence takes up a 4-byte word of its own, so a larger count cannot be true. This
    // also bounds the walk when the distances lead round in a circle. A count of zero or less
    // patches nothing.
    if (count > 0 && uint64_t(count) > g_WadSize / 4)
        GameData_Fail("%d occurrences of function %d cannot fit in the file", count, id);
    // Old files point at the word before the argument: a first value of 100 starts the walk at
    // 104, and a distance of 24 then leads to 128.
    int64_t at = int64_t(first) + (newFormat ? 0 : 4);
    for (int32_t i = 0; i < count; ++i) {
        // The position is kept in 64 signed bits so that a distance leading before the start or
        // past 4 GiB shows here, before the cast would hide it.
        if (at < 0 || at > UINT32_MAX)
            GameData_Fail("occurrence of function %d outside the file", id);
        uint8_t* word = GameData_At(uint32_t(at), 4, "function occurrence");
        // Must be read before the id overwrites it, or the rest of the chain is lost.
        const int32_t distance = GameData_ReadS32(word);
        GameData_WriteU32(word, uint32_t(id));
        at += distance;
    }
}

// A record is three words: name offset, occurrence count, first occurrence. An unknown name ends
// the load even when its count is zero.
void ResolveRecord(const uint8_t* record, bool newFormat)
{
    const char* name = GameData_String(GameData_ReadU32(record), "function name");
    int32_t id = -1;
    if (!name || !Function_Find(name, &id) || id < 0) {
        char message[1024];
        snprintf(message, sizeof(message), "Error on load\nUnable to find function %s\n", name ? name : "(null)");
        Error_Print("%s", message);
        GameData_Exit();
    }
    PatchOccurrences(id, GameData_ReadS32(record + 4), GameData_ReadU32(record + 8), newFormat);
}

}  // namespace

bool Function_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    // The game header has to be read before this chunk, as it decides the layout.
    const bool newFormat = g_GameHeader.newCodeFormat;
    const uint8_t* records = newFormat ? chunk + 4 : chunk;
    // Without a stored count the size gives it: 36 bytes make 3 records.
    const uint32_t count = newFormat ? GameData_ChunkU32(chunk, size, 0, "function count")
                                     : size / kRunnerFunctionRecordSize;
    GameData_CheckInChunk(chunk, size, records, count, kRunnerFunctionRecordSize, "function records");
    for (uint32_t i = 0; i < count; ++i)
        ResolveRecord(records + kRunnerFunctionRecordSize * uint64_t(i), newFormat);
    // The locals follow directly after the last record and run to the chunk's end.
    if (newFormat)
        Variable_LoadCodeLocals(records + kRunnerFunctionRecordSize * uint64_t(count), chunk + size);
    return true;
}
