// The time-line table: the time lines by index and their names, which lie in
// the game data or were made here for time lines added at run time.
#include <cstdio>
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Platform/cARRAY_STRUCTURE.h"
#include "Files/Platform/cArray.h"
#include "Files/TimeLine/TimeLine.h"
#include "Files/TimeLine/TimeLine_Load.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

struct TimeLineTable {
    cOwningArrayDelete<CTimeLine*> timeLines;
    cARRAY_MEMORY<const char*> names;  // the same length as timeLines
};

// None before the first load and after the game data is released.
TimeLineTable* g_TimeLineTable = nullptr;

// Only names this table made are freed. A name in the game data never is,
// whatever the bytes before it look like to the memory manager.
void FreeName(const char* name)
{
    if (!name || GameData_Contains(reinterpret_cast<const uint8_t*>(name), 1))
        return;
    if (MemoryManager_FindBucket(name) || MemoryManager_IsOwnBlock(name))
        MemoryManager_Free(const_cast<char*>(name));
}

// Frees the names from index on and empties their slots.
void FreeNamesFrom(int32_t index)
{
    cARRAY_MEMORY<const char*>& names = g_TimeLineTable->names;
    for (int32_t i = index; i < names.length; ++i) {
        FreeName(names.data[i]);
        names.data[i] = nullptr;
    }
}

void DeleteTable()
{
    if (!g_TimeLineTable)
        return;
    g_TimeLineTable->timeLines.SetLength(0);
    FreeNamesFrom(0);
    g_TimeLineTable->names.SetLength(0);
    delete g_TimeLineTable;
    g_TimeLineTable = nullptr;
}

TimeLineTable& Table()
{
    if (!g_TimeLineTable)
        g_TimeLineTable = new TimeLineTable();
    return *g_TimeLineTable;
}

}  // namespace

CTimeLine* TimeLine_Get(int32_t index)
{
    if (!g_TimeLineTable || index < 0 || uint64_t(index) >= g_TimeLineTable->timeLines.length)
        return nullptr;
    return g_TimeLineTable->timeLines.data[index];
}

bool TimeLine_Exists(int32_t index)
{
    return TimeLine_Get(index) != nullptr;
}

const char* TimeLine_GetName(int32_t index)
{
    if (!TimeLine_Exists(index))
        return "<undefined>";
    const char* name = g_TimeLineTable->names.data[index];
    return name ? name : "<undefined>";
}

int32_t TimeLine_Find(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
        const char* candidate = g_TimeLineTable->names.data[i];
        if (TimeLine_Exists(i) && candidate && strcmp(candidate, name) == 0)
            return i;
    }
    return -1;
}

int32_t TimeLine_Count()
{
    return g_TimeLineTable ? g_TimeLineTable->names.length : 0;
}

int32_t TimeLine_Add()
{
    const int32_t index = TimeLine_Count();
    if (!TimeLine_SetCount(index + 1))
        return -1;
    char name[32];
    snprintf(name, sizeof(name), "__newtimeline%d", index);
    TimeLine_SetSlot(index, new CTimeLine(), String_Duplicate(name));
    return index;
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index))
        return false;
    TimeLineTable& table = *g_TimeLineTable;
    const char* name = table.names.data[index];
    table.timeLines.ClearElement(uint64_t(index));
    const int32_t last = table.names.length - 1;
    memmove(table.timeLines.data + index, table.timeLines.data + index + 1,
            sizeof(CTimeLine*) * uint64_t(last - index));
    memmove(table.names.data + index, table.names.data + index + 1, sizeof(const char*) * uint64_t(last - index));
    table.timeLines.data[last] = nullptr;
    table.names.data[last] = nullptr;
    FreeName(name);
    return true;
}

bool TimeLine_SetCount(int32_t count)
{
    TimeLineTable& table = Table();
    if (count < 0)
        return false;
    if (count < table.names.length) {
        table.timeLines.SetLength(uint64_t(count));
        FreeNamesFrom(count);
        return table.names.SetLength(count);
    }
    if (!table.timeLines.SetLength(uint64_t(count)))
        return false;
    if (table.names.SetLength(count))
        return true;
    table.timeLines.SetLength(uint64_t(table.names.length));
    return false;
}

void TimeLine_SetSlot(int32_t index, CTimeLine* timeLine, const char* name)
{
    TimeLineTable& table = Table();
    table.timeLines.ClearElement(uint64_t(index));
    table.timeLines.data[index] = timeLine;
    FreeName(table.names.data[index]);
    table.names.data[index] = name;
}

void TimeLine_FreeAll()
{
    DeleteTable();
    Table();
}

void TimeLine_Free()
{
    DeleteTable();
}
