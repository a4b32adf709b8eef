/*
 * Builds the time line table from its chunk and later walks it to prepare the time lines. The
 * chunk is a count and one 4-byte record offset per index. The table gets its size first, then its
 * slots are filled by index. Either function stops with false at the first time line that fails,
 * leaving the earlier ones in place.
 */
#include "Files/TimeLine/TimeLine_Load.h"

#include "Files/Object/Event_Context.h"
#include "Files/TimeLine/TimeLine.h"
#include "Lumbrix/GameData.h"

bool TimeLine_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "time line count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "time line records");
    if (!TimeLine_SetCount(int32_t(count)))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        // The empty slot is kept so that later time lines stay at the indexes the game data gives
        // them.
        if (offset == 0) {
            TimeLine_SetSlot(int32_t(i), nullptr, nullptr);
            continue;
        }
        const uint8_t* record = GameData_At(offset, 8, "time line record");
        const char* name = GameData_String(GameData_ReadU32(record), "time line name");
        // In the table before it is read, so that a corrupt record leaves nothing behind.
        auto* timeLine = new CTimeLine();
        TimeLine_SetSlot(int32_t(i), timeLine, name);
        if (!timeLine->LoadFromRecord(record))
            return false;
    }
    return true;
}

bool TimeLine_Prepare()
{
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
        CTimeLine* timeLine = TimeLine_Get(i);
        // Empty slots come from zero offsets in the chunk or from deletions.
        if (!timeLine)
            continue;
        Run_CurrentResourceId = i;
        if (!timeLine->Prepare())
            return false;
    }
    return true;
}
