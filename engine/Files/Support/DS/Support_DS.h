// The common frame of the ds structures: the per-kind handle tables through
// which scripts name structures by number, the mutex that guards the map and
// list tables, the comparison precision, and the game-end release.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Code/Value/RValue.h"

class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;

// Kind numbers of ds_exists, the collector proxy and the text versions.
enum DsKind : int32_t {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};
constexpr int32_t DS_KIND_COUNT = 7;

// Bits of a stored value's kind word naming a nested structure by index
// (who owns it: Support_DSNested.h).
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARKS = DS_MARK_MAP | DS_MARK_LIST;
// The kind word without the marks and the other high bits.
constexpr uint32_t DS_KIND_WORD_MASK = 0x00FFFFFFu;

// The largest list index, grid cell count and map bucket count a script may
// ask for: past them an allocation would exhaust memory.
constexpr int32_t DS_MAX_ITEMS = 1 << 25;
constexpr int32_t DS_MAX_BUCKETS = 1 << 22;

// A table of one kind: slots owned, a null slot free, every valid index below count.
// The free slots below count are kept in a min-heap, so that the lowest is
// taken without a scan of the table.
struct DsTable {
    void** slots;
    int32_t count;
    int32_t capacity;
    std::vector<int32_t> freeSlots;
    // Per slot, the serial of the map or list whose mark owns the structure
    // in it (Support_DSNested.h); 0 when none, and again once the slot is freed.
    std::vector<uint64_t> owners;
};
extern DsTable g_DsTables[DS_KIND_COUNT];

// The first free slot, else a new one at the end (the slot array grows by 16,
// by half its size past 32 slots). -1 when the slot array cannot grow.
int32_t DsTable_NewIndex(DsTable* table);
// Takes the structure out of its slot, which becomes free; null for an index
// outside the table or a slot already free.
void* DsTable_Release(DsTable* table, int32_t index);
// The structure at an index, or null for an index outside the table or a free slot.
void* DsTable_Get(const DsTable* table, int32_t index);
// The same, reporting "Data structure with index does not exist." when there is none.
void* DsTable_GetOrReport(const DsTable* table, int32_t index);
void DS_ReportMissing();

inline CDS_Map* DS_Map(int32_t index)
{
    return static_cast<CDS_Map*>(DsTable_Get(&g_DsTables[DS_KIND_MAP], index));
}
inline CDS_List* DS_List(int32_t index)
{
    return static_cast<CDS_List*>(DsTable_Get(&g_DsTables[DS_KIND_LIST], index));
}

// Map-table slot under the DsMutex; list-table slot without it. The caller stores the structure.
int32_t DsMap_NewIndex();
int32_t DsList_NewIndex();
// A new grid of that size in the grid table; -1 (reported) when the size is too large.
int32_t DsGrid_Create(int32_t width, int32_t height);

CDS_Grid** DS_GetGridTable(int32_t* count);
CDS_Priority** DS_GetPriorityTable(int32_t* count);
CDS_Queue** DS_GetQueueTable(int32_t* count);
CDS_Stack** DS_GetStackTable(int32_t* count);

// Non-null slots; lastIndex is the highest one or -1, count the table count.
int32_t DS_Usage(int32_t kind, int32_t* lastIndex, int32_t* count);
int32_t DS_MapUsage(int32_t* lastIndex, int32_t* count);
int32_t DS_ListUsage(int32_t* lastIndex, int32_t* count);
int32_t DS_StackUsage(int32_t* lastIndex, int32_t* count);
int32_t DS_QueueUsage(int32_t* lastIndex, int32_t* count);
int32_t DS_GridUsage(int32_t* lastIndex, int32_t* count);
int32_t DS_PriorityUsage(int32_t* lastIndex, int32_t* count);

// The re-entrant "DsMutex", made at start-up (or by the first lock, safely).
void DsMutex_Create();
void DsMutex_Lock();
void DsMutex_Unlock();
class DsMutexGuard {
public:
    DsMutexGuard() { DsMutex_Lock(); }
    ~DsMutexGuard() { DsMutex_Unlock(); }
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};

// The epsilon of every value comparison in the ds structures (ds_set_precision).
extern double g_DsPrecision;
// The checks of the release-mode switch: bounds messages and mixed-type warnings.
extern bool g_DsGridChecks;
// The map index of the async_load builtin variable; -1 when there is none.
extern int32_t g_AsyncLoad;

// Game end and restart: frees every structure of every kind and sets async_load to -1.
void DS_FreeAll();

// Puts a new structure of that kind in the first free slot of its table: its
// index, or -1 (the structure freed) when the table cannot grow.
int32_t DS_AddStructure(int32_t kind, void* structure);

// The destroy builtins' body: empties the slot, then frees the structure
// (nested marked structures with it). An empty slot is left alone; false for
// an index outside the table.
bool DS_DestroyIndex(int32_t kind, int32_t index);
// Frees a structure already taken out of its table.
void DS_DeleteStructure(int32_t kind, void* structure);

// A number that no other map or list made in the run has; never 0.
uint64_t DS_NewSerial();

// The int32 a value names as an index, read without reporting.
int32_t DS_IndexOf(const RValue* value);
