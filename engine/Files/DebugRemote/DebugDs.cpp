/*
 * Shows the IDE the contents of the game's lists, maps, stacks, queues, priorities and grids a
 * page at a time, and stores single values it sends back. Debug_WriteDsContents reads kind, index
 * and start for each view and goes through WriteContents to that kind's writer; Debug_SetDsValue
 * goes through SetValue to the matching setter. A writer and its setter must count positions
 * alike, since the IDE names a value by the place it was shown at. A structure that does not exist
 * is answered with a marker word where its size would be. Map pages share cursors for the length
 * of one request, under the ds mutex.
 */
#include "Files/DebugRemote/DebugDs.h"

#include <algorithm>
#include <unordered_map>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/DebugRemote/DebugValues.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSPriority.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Files/Support/DS/Support_DSQueue.h"
#include "Files/Support/DS/Support_DSStack.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kPageSize = 50;
// The most cells a grid may have to be sent whole: 20 by 20 still goes, 21 by 20 does not.
constexpr int32_t kWholeGridCells = 400;
// Takes the place of the entry count, or of a grid's width, and cannot be mistaken for one: no
// int32 of 0 or more has this bit pattern.
constexpr uint32_t kMissing = 0xFFFFFFFFu;

// The cast is unchecked, so T must be the class that the kind's table holds. Callers take null to
// mean there is no such structure.
template <typename T>
T* Find(DsKind kind, int32_t index)
{
    return static_cast<T*>(DsTable_Get(&g_DsTables[kind], index));
}

void WriteValues(IBuffer* buffer, const RValue* first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Debug_WriteRValue(buffer, &first[i]);
}

// The result is always true, so that a setter can end with the store once its bounds check has
// passed.
bool Store(RValue* cell, const RValue* value, DS_GCProxy** proxy, DsKind kind, void* owner)
{
    DS_Store(cell, value, proxy, kind, owner);
    return true;
}

// Where each map a request pages through was left: the entry after its
// last page. A page that starts there goes on from it, so that the pages of
// one request asked in order cost their own entries; any other is found by
// the map's bucket counts. Valid while the ds mutex is held and no game code
// runs.
struct MapCursor {
    // The position that node stands at; a page is continued only when its start equals this.
    int32_t position;
    const DsMapNode* node;
};
using MapCursors = std::unordered_map<const CDS_Map*, MapCursor>;

// For a map of 120 entries asked at 0, 50 and 100 in one request, the first page leaves its cursor
// at 50 and the second starts from that node without a search. A page asked out of order falls
// back to NodeAt.
const DsMapNode* MapNodeAt(const CDS_Map* map, int32_t position, MapCursors* cursors)
{
    const auto found = cursors->find(map);
    if (found != cursors->end() && found->second.position == position)
        return found->second.node;
    return map->NodeAt(position);
}

void WriteMapPage(IBuffer* buffer, int32_t index, int32_t start, MapCursors* cursors)
{
    const auto* map = Find<CDS_Map>(DS_KIND_MAP, index);
    if (!map) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    // Kept for the log line below, as Debug_WriteRange turns a negative start into 0.
    const int32_t first = start;
    const int32_t count = Debug_WriteRange(buffer, map->count, &start);
    const DsMapNode* node = count > 0 ? MapNodeAt(map, start, cursors) : nullptr;
    int32_t written = 0;
    while (written < count && node) {
        Debug_WriteRValue(buffer, &node->key);
        Debug_WriteRValue(buffer, &node->value);
        ++written;
        // A map without buckets keeps its entries in another order than its traversal's.
        node = map->buckets ? map->NodeAfter(node) : map->NodeAt(start + written);
    }
    (*cursors)[map] = {start + written, node};
    // Reached only when the traversal ends before the map's own count is met, so the two disagree.
    if (written < count)
        g_pErrorConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->count, first, count);
}

// The IDE's kind numbers of commands 13 and 17.
enum IdeDsKind : uint32_t { IDE_LIST, IDE_MAP, IDE_STACK, IDE_QUEUE, IDE_PRIORITY, IDE_GRID };

void WriteContents(IBuffer* buffer, uint32_t kind, int32_t index, int32_t start, MapCursors* cursors)
{
    switch (kind) {
    case IDE_LIST:
        return Debug_WriteList(buffer, index, start);
    case IDE_MAP:
        return WriteMapPage(buffer, index, start, cursors);
    case IDE_STACK:
        return Debug_WriteStack(buffer, index, start);
    case IDE_QUEUE:
        return Debug_WriteQueue(buffer, index, start);
    case IDE_PRIORITY:
        return Debug_WritePriority(buffer, index, start);
    case IDE_GRID:
        return Debug_WriteGrid(buffer, index, start);
    default:
        return;
    }
}

// Only a grid uses second, as its row; for the other kinds first alone is the position.
bool SetValue(uint32_t kind, int32_t index, int32_t first, int32_t second, const RValue* value)
{
    switch (kind) {
    case IDE_LIST:
        return Debug_SetListItem(index, first, value);
    case IDE_MAP:
        return Debug_SetMapValue(index, first, value);
    case IDE_STACK:
        return Debug_SetStackItem(index, first, value);
    case IDE_QUEUE:
        return Debug_SetQueueItem(index, first, value);
    case IDE_PRIORITY:
        return Debug_SetPriorityValue(index, first, value);
    case IDE_GRID:
        return Debug_SetGridCell(index, first, second, value);
    default:
        return false;
    }
}

}  // namespace

// Writes the total and the number sent, then returns how many entries the caller has to write. A
// negative start asks for everything, granted up to one page: 40 entries are all sent, while 120
// give just the total and a 0. From a start of 100, 120 entries send the last 20. The start is
// changed in place, so callers must index with it only after this call.
int32_t Debug_WriteRange(IBuffer* buffer, int32_t entries, int32_t* start)
{
    int32_t sent;
    if (*start < 0) {
        *start = 0;
        sent = entries <= kPageSize ? entries : 0;
    } else {
        sent = int32_t(std::min<int64_t>(int64_t(entries) - *start, kPageSize));
    }
    Debug_WriteU32(buffer, uint32_t(entries));
    Debug_WriteU32(buffer, uint32_t(sent));
    // A start past the end makes the difference negative; as 0 it keeps the callers' loops from
    // running.
    return std::max(sent, 0);
}

void Debug_WriteList(IBuffer* buffer, int32_t index, int32_t start)
{
    const auto* list = Find<CDS_List>(DS_KIND_LIST, index);
    if (!list) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const int32_t count = Debug_WriteRange(buffer, list->count, &start);
    WriteValues(buffer, list->items + start, count);
}

// For a single map outside a request, with a lock and cursors of its own. WriteContents calls
// WriteMapPage instead, because its caller already holds the mutex and shares the cursors between
// pages.
void Debug_WriteMap(IBuffer* buffer, int32_t index, int32_t start)
{
    DsMutexGuard lock;
    MapCursors cursors;
    WriteMapPage(buffer, index, start, &cursors);
}

void Debug_WritePriority(IBuffer* buffer, int32_t index, int32_t start)
{
    const auto* priority = Find<CDS_Priority>(DS_KIND_PRIORITY, index);
    if (!priority) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const int32_t count = Debug_WriteRange(buffer, priority->count, &start);
    for (int32_t i = start; i < start + count; ++i) {
        Debug_WriteRValue(buffer, &priority->values[i]);
        // The priority goes out as a plain double with no kind word, so one that is not a real is
        // sent as 0.
        Debug_WriteF64(buffer,
                       RValue_Kind(&priority->priorities[i]) == VALUE_REAL ? priority->priorities[i].real : 0.0);
    }
}

void Debug_WriteQueue(IBuffer* buffer, int32_t index, int32_t start)
{
    const auto* queue = Find<CDS_Queue>(DS_KIND_QUEUE, index);
    if (!queue) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const int32_t count = Debug_WriteRange(buffer, queue->Size(), &start);
    // Positions count from the queue's head, not from the start of its array: with head at 3,
    // position 0 is items[3].
    WriteValues(buffer, queue->items + queue->head + start, count);
}

void Debug_WriteStack(IBuffer* buffer, int32_t index, int32_t start)
{
    const auto* stack = Find<CDS_Stack>(DS_KIND_STACK, index);
    if (!stack) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    const int32_t count = Debug_WriteRange(buffer, stack->count, &start);
    // Top of the stack first, so the array is read backwards. With 60 items and a start of 50, ten
    // are sent, from items[9] down to items[0].
    for (int32_t i = 0; i < count; ++i)
        Debug_WriteRValue(buffer, &stack->items[stack->count - 1 - start - i]);
}

// Pages a grid by columns, so start is a column and not an entry: from 0 up, one request sends
// that single column, or none past the width. A negative start sends the whole grid if it is small
// enough, else only its size.
void Debug_WriteGrid(IBuffer* buffer, int32_t index, int32_t start)
{
    const auto* grid = Find<CDS_Grid>(DS_KIND_GRID, index);
    if (!grid) {
        Debug_WriteU32(buffer, kMissing);
        return;
    }
    int32_t columns;
    if (start < 0) {
        start = 0;
        // The product is taken in 64 bits, since the two dimensions of a large grid can overflow
        // an int32.
        columns = int64_t(grid->width) * grid->height <= kWholeGridCells ? grid->width : 0;
    } else {
        columns = start < grid->width ? 1 : 0;
    }
    Debug_WriteU32(buffer, uint32_t(grid->width));
    Debug_WriteU32(buffer, uint32_t(grid->height));
    Debug_WriteU32(buffer, uint32_t(columns));
    for (int32_t x = start; x < start + columns; ++x) {
        for (int32_t y = 0; y < grid->height; ++y)
            Debug_WriteRValue(buffer, grid->Cell(x, y));
    }
}

bool Debug_SetGridCell(int32_t index, int32_t column, int32_t row, const RValue* value)
{
    auto* grid = Find<CDS_Grid>(DS_KIND_GRID, index);
    if (!grid || !grid->InBounds(column, row))
        return false;
    grid->Store(grid->Cell(column, row), value);
    return true;
}

bool Debug_SetListItem(int32_t index, int32_t position, const RValue* value)
{
    auto* list = Find<CDS_List>(DS_KIND_LIST, index);
    if (!list || position < 0 || position >= list->count)
        return false;
    return Store(&list->items[position], value, &list->proxy, DS_KIND_LIST, list);
}

bool Debug_SetMapValue(int32_t index, int32_t position, const RValue* value)
{
    DsMutexGuard lock;
    auto* map = Find<CDS_Map>(DS_KIND_MAP, index);
    if (!map || position < 0 || position >= map->count)
        return false;
    // NodeAt hands out a const node. Only its value is replaced; the key must stay, as it decides
    // where the map finds the entry.
    auto* node = const_cast<DsMapNode*>(map->NodeAt(position));
    return node && Store(&node->value, value, &map->proxy, DS_KIND_MAP, map);
}

bool Debug_SetPriorityValue(int32_t index, int32_t position, const RValue* value)
{
    auto* priority = Find<CDS_Priority>(DS_KIND_PRIORITY, index);
    if (!priority || position < 0 || position >= priority->count)
        return false;
    // Replaces the value alone; the priority at the same position stays as it was.
    return Store(&priority->values[position], value, &priority->proxy, DS_KIND_PRIORITY, priority);
}

bool Debug_SetQueueItem(int32_t index, int32_t position, const RValue* value)
{
    auto* queue = Find<CDS_Queue>(DS_KIND_QUEUE, index);
    if (!queue || position < 0 || position >= queue->Size())
        return false;
    return Store(&queue->items[queue->head + position], value, &queue->proxy, DS_KIND_QUEUE, queue);
}

bool Debug_SetStackItem(int32_t index, int32_t position, const RValue* value)
{
    auto* stack = Find<CDS_Stack>(DS_KIND_STACK, index);
    if (!stack || position < 0 || position >= stack->count)
        return false;
    // The same reversal as in Debug_WriteStack: position 0 is the top, items[59] of 60.
    return Store(&stack->items[stack->count - 1 - position], value, &stack->proxy, DS_KIND_STACK, stack);
}

void Debug_WriteDsContents(IBuffer* reply, IBuffer* request)
{
    // Twelve bytes is one view's size in the request: kind, index and start.
    const uint32_t count = Debug_ReadCount(request, 12);
    DebugList list = Debug_BeginList(reply);
    // Held over the whole loop and not per view, because the cursors keep pointers to map nodes
    // from one view to the next.
    DsMutexGuard lock;
    MapCursors cursors;
    for (uint32_t i = 0; i < count && Debug_ListTakes(&list); ++i) {
        const uint32_t kind = Debug_ReadU32(request);
        const int32_t index = Debug_ReadS32(request);
        const int32_t start = Debug_ReadS32(request);
        Debug_WriteU32(reply, kind);
        Debug_WriteU32(reply, uint32_t(index));
        // Echoed as the writer will use it: a start of -1 comes back as 0.
        Debug_WriteU32(reply, uint32_t(std::max(start, 0)));
        WriteContents(reply, kind, index, start, &cursors);
        if (!Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}

void Debug_SetDsValue(IBuffer* reply, IBuffer* request)
{
    const uint32_t kind = Debug_ReadU32(request);
    const int32_t index = Debug_ReadS32(request);
    const int32_t first = Debug_ReadS32(request);
    // The row is in the request for grids only. Reading it for another kind would take the type
    // word that follows and shift the rest.
    const int32_t second = kind == IDE_GRID ? Debug_ReadS32(request) : 0;
    RValue value;
    // A type word of 1 announces a string; anything else is read as a double.
    if (Debug_ReadU32(request) == 1) {
        char* text = Debug_ReadString(request);
        RValue_SetUndefined(&value);
        RValue_SetString(&value, text);
        MemoryManager_Free(text);
    } else {
        RValue_SetReal(&value, Debug_ReadF64(request));
    }
    const bool stored = SetValue(kind, index, first, second, &value);
    RValue_Free(&value);
    // 0 tells the IDE that nothing was stored: the kind is unknown, the structure is gone or the
    // position is outside it.
    Debug_WriteU32(reply, stored ? 1 : 0);
}
