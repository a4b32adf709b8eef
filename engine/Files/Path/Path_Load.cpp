// PATH: a count and that many record offsets (0 = an empty slot). A record
// holds the name, kind, closed flag, precision and the control points.
#include "Files/Path/Path_Load.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Path/Path.h"
#include "Files/Path/Path_Table.h"
#include "Lumbrix/GameData.h"

namespace {

constexpr uint64_t kPathRecordBytes = 20;
constexpr uint64_t kPathPointBytes = 12;

// Loads one record; `points` counts the control points of every record so
// far. Records may share bytes, but their points together cannot outnumber
// what the file holds: slots naming one record would each copy all of it.
void PathRecord_Load(int32_t index, uint32_t offset, uint64_t* points)
{
    char what[64];
    snprintf(what, sizeof(what), "path %d record", index);
    const uint8_t* record = GameData_At(offset, kPathRecordBytes, what);
    snprintf(what, sizeof(what), "path %d name", index);
    const char* name = GameData_String(GameData_ReadU32(record), what);
    const uint32_t count = GameData_ReadU32(record + 16);
    snprintf(what, sizeof(what), "path %d points", index);
    GameData_Check(record + kPathRecordBytes, uint64_t(count) * kPathPointBytes, what);
    *points += count;
    if (*points * kPathPointBytes > g_WadSize)
        GameData_Fail("%s: the paths' %llu points cannot fit in the file", what,
                      static_cast<unsigned long long>(*points));
    std::vector<PathPoint> control(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = record + kPathRecordBytes + kPathPointBytes * i;
        control[i] = {GameData_ReadF32(p), GameData_ReadF32(p + 4), GameData_ReadF32(p + 8)};
    }
    auto* path = new CPath();
    Path_SetSlot(index, path, name);
    path->LoadFromRecord(GameData_ReadU32(record + 4), GameData_ReadU32(record + 8) != 0, GameData_ReadU32(record + 12),
                         control.data(), int32_t(count));
}

}  // namespace

bool Path_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "path count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "path records");
    Path_SetCount(int32_t(count));
    uint64_t points = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        if (offset == 0)
            Path_SetSlot(int32_t(i), nullptr, nullptr);
        else
            PathRecord_Load(int32_t(i), offset, &points);
    }
    return true;
}
