/*
 * Keeps one global table per structure kind, which turns script indices into structure pointers,
 * and governs the life of each entry. A new index comes from a heap of released slots or from
 * extending the table, and the caller then stores its structure there. Destroying works the other
 * way round: the slot is emptied and its index listed as free before the structure is deleted.
 * Taking a map index and freeing everything lock the shared mutex themselves, while the plain
 * table functions take no lock.
 */
#include <algorithm>
#include <atomic>
#include <functional>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Files/Support/DS/Support_DSHold.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSPriority.h"
#include "Files/Support/DS/Support_DSQueue.h"
#include "Files/Support/DS/Support_DSStack.h"
#include "Files/Support/Support_EventData.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

DsTable g_DsTables[DS_KIND_COUNT];
double g_DsPrecision = 1e-08;
bool g_DsGridChecks = true;
int32_t g_AsyncLoad = -1;
int32_t g_EventData = -1;

namespace {

// Sixteen slots at a time while the table is small; past 32 slots by half its
// size, so that the copies of a growing table stay linear in all.
constexpr int32_t kTableGrowth = 16;

// A table that fills up grows from 0 to 16, 32, 48, 72 and then 108 slots. The sum is made in 64
// bits, so near the top it is cut to INT32_MAX instead of wrapping.
int32_t GrownCapacity(int32_t count)
{
    const int64_t growth = count / 2 > kTableGrowth ? count / 2 : kTableGrowth;
    return int32_t(count + growth > INT32_MAX ? INT32_MAX : count + growth);
}

// Made once, safely, by whichever thread comes first (start-up does).
Mutex* DsMutex()
{
    static Mutex* mutex = [] {
        static Mutex made;
        Mutex_Init(&made, "DsMutex");
        return &made;
    }();
    return mutex;
}

// The pointer is the table's own array, not a copy, so it goes stale as soon as a new index makes
// the table grow.
template <typename T>
T** Slots(int32_t kind, int32_t* count)
{
    *count = g_DsTables[kind].count;
    return reinterpret_cast<T**>(g_DsTables[kind].slots);
}

}  // namespace

void DsMutex_Lock()
{
    Mutex_Lock(DsMutex());
}

void DsMutex_Unlock()
{
    Mutex_Unlock(DsMutex());
}

void DsMutex_Create()
{
    DsMutex();
}

int32_t DsTable_NewIndex(DsTable* table)
{
    std::vector<int32_t>& free = table->freeSlots;
    if (!free.empty()) {
        // With std::greater the heap keeps its smallest index in front, and pop_heap moves that
        // one to the back. If 7, 2 and 5 are free, 2 is handed out first.
        std::pop_heap(free.begin(), free.end(), std::greater<>());
        const int32_t index = free.back();
        free.pop_back();
        return index;
    }
    if (table->count == table->capacity) {
        if (table->capacity == INT32_MAX)
            return -1;
        const int32_t capacity = GrownCapacity(table->count);
        // The result is held in a local until it is known to be good, so a failed growth leaves
        // the table with its old array and capacity.
        auto* slots = static_cast<void**>(LX_REALLOC(table->slots, uint64_t(capacity) * sizeof(void*)));
        if (!slots)
            return -1;
        table->slots = slots;
        table->capacity = capacity;
    }
    // Owners are kept by the same index as the slots. Sizing them to the capacity means they are
    // resized once per growth, not for each index.
    if (table->owners.size() <= size_t(table->count))
        table->owners.resize(size_t(table->capacity));
    return table->count++;
}

// Hands the structure over to the caller, who must delete it. An empty slot returns before the
// push, since an index listed as free twice would later be given to two structures.
void* DsTable_Release(DsTable* table, int32_t index)
{
    void* structure = DsTable_Get(table, index);
    if (!structure)
        return nullptr;
    table->slots[index] = nullptr;
    table->owners[size_t(index)] = 0;
    table->freeSlots.push_back(index);
    std::push_heap(table->freeSlots.begin(), table->freeSlots.end(), std::greater<>());
    return structure;
}

void* DsTable_Get(const DsTable* table, int32_t index)
{
    // The bound is count, not capacity: slots past count have not been handed out yet.
    return index >= 0 && index < table->count ? table->slots[index] : nullptr;
}

void DS_ReportMissing()
{
    Error_Print("Data structure with index does not exist.");
}

void* DsTable_GetOrReport(const DsTable* table, int32_t index)
{
    void* structure = DsTable_Get(table, index);
    if (!structure)
        DS_ReportMissing();
    return structure;
}

int32_t DsMap_NewIndex()
{
    DsMutexGuard guard;
    return DsTable_NewIndex(&g_DsTables[DS_KIND_MAP]);
}

int32_t DsList_NewIndex()
{
    return DsTable_NewIndex(&g_DsTables[DS_KIND_LIST]);
}

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    // Checked before an index is taken, so a refused size uses up no slot.
    if (!DsGrid_SizeAllowed("ds_grid_create", width, height))
        return -1;
    DsTable* table = &g_DsTables[DS_KIND_GRID];
    const int32_t index = DsTable_NewIndex(table);
    if (index < 0)
        return -1;
    table->slots[index] = new CDS_Grid(width, height);
    return index;
}

CDS_Grid** DS_GetGridTable(int32_t* count)
{
    return Slots<CDS_Grid>(DS_KIND_GRID, count);
}
CDS_Priority** DS_GetPriorityTable(int32_t* count)
{
    return Slots<CDS_Priority>(DS_KIND_PRIORITY, count);
}
CDS_Queue** DS_GetQueueTable(int32_t* count)
{
    return Slots<CDS_Queue>(DS_KIND_QUEUE, count);
}
CDS_Stack** DS_GetStackTable(int32_t* count)
{
    return Slots<CDS_Stack>(DS_KIND_STACK, count);
}

// With structures in slots 0 and 2 of a table whose count is 4, this returns 2, with lastIndex 2
// and count 4. An empty table gives lastIndex -1.
int32_t DS_Usage(int32_t kind, int32_t* lastIndex, int32_t* count)
{
    const DsTable& table = g_DsTables[kind];
    int32_t used = 0;
    *lastIndex = -1;
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.slots[i]) {
            ++used;
            *lastIndex = i;
        }
    }
    *count = table.count;
    return used;
}

int32_t DS_MapUsage(int32_t* lastIndex, int32_t* count)
{
    return DS_Usage(DS_KIND_MAP, lastIndex, count);
}
int32_t DS_ListUsage(int32_t* lastIndex, int32_t* count)
{
    return DS_Usage(DS_KIND_LIST, lastIndex, count);
}
int32_t DS_StackUsage(int32_t* lastIndex, int32_t* count)
{
    return DS_Usage(DS_KIND_STACK, lastIndex, count);
}
int32_t DS_QueueUsage(int32_t* lastIndex, int32_t* count)
{
    return DS_Usage(DS_KIND_QUEUE, lastIndex, count);
}
int32_t DS_GridUsage(int32_t* lastIndex, int32_t* count)
{
    return DS_Usage(DS_KIND_GRID, lastIndex, count);
}
int32_t DS_PriorityUsage(int32_t* lastIndex, int32_t* count)
{
    return DS_Usage(DS_KIND_PRIORITY, lastIndex, count);
}

void DS_DeleteStructure(int32_t kind, void* structure)
{
    // When the hold takes the destroy over, nothing is deleted here.
    if (DsHold_TakeDestroy(kind, structure))
        return;
    // The cast to the real type is what makes the right destructor run; deleting through void*
    // would not.
    switch (kind) {
    case DS_KIND_MAP:
        delete static_cast<CDS_Map*>(structure);
        break;
    case DS_KIND_LIST:
        delete static_cast<CDS_List*>(structure);
        break;
    case DS_KIND_STACK:
        delete static_cast<CDS_Stack*>(structure);
        break;
    case DS_KIND_QUEUE:
        delete static_cast<CDS_Queue*>(structure);
        break;
    case DS_KIND_GRID:
        delete static_cast<CDS_Grid*>(structure);
        break;
    case DS_KIND_PRIORITY:
        delete static_cast<CDS_Priority*>(structure);
        break;
    default:
        break;
    }
}

// Takes ownership either way: when no index can be had the structure is deleted, so the caller
// must not touch it after -1.
int32_t DS_AddStructure(int32_t kind, void* structure)
{
    const int32_t index = DsTable_NewIndex(&g_DsTables[kind]);
    if (index < 0) {
        DS_DeleteStructure(kind, structure);
        return -1;
    }
    g_DsTables[kind].slots[index] = structure;
    return index;
}

// The answer tells whether the index is in range, not whether something was destroyed: a slot that
// is already empty still gives true.
bool DS_DestroyIndex(int32_t kind, int32_t index)
{
    DsTable* table = &g_DsTables[kind];
    if (index < 0 || index >= table->count)
        return false;
    // Out of the table first, so that a mark leading back to it finds nothing.
    void* structure = DsTable_Release(table, index);
    if (structure)
        DS_DeleteStructure(kind, structure);
    return true;
}

void DS_FreeAll()
{
    DsMutexGuard guard;
    for (int32_t kind = DS_KIND_MAP; kind < DS_KIND_COUNT; ++kind) {
        // The count does not shrink as entries go. Their indices collect in the free heap instead,
        // so later structures are numbered from the lowest again.
        for (int32_t i = 0; i < g_DsTables[kind].count; ++i)
            DS_DestroyIndex(kind, i);
    }
    g_AsyncLoad = -1;
}

uint64_t DS_NewSerial()
{
    static std::atomic<uint64_t> next{1};
    // Relaxed order is enough because the serial only has to be unique; no other data is published
    // through it.
    return next.fetch_add(1, std::memory_order_relaxed);
}

int32_t DS_IndexOf(const RValue* value)
{
    ErrorSuppressScope quiet;
    return RValue_GetInt32(value);
}
