// Member value cells: freed cells are kept on a returned-cells list in front
// of the 16-byte pool and never go back to the bucket. The list and its count
// belong to the main thread: the collector thread returns cells to its
// deferred queue, which the main thread splices in front of the list.
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/Bucket.h"
#include "host/system/Memory.h"

namespace {

// A stack threaded through the cells' first 8 bytes.
RValue* g_ReturnedCells = nullptr;
int32_t g_ReturnedCount = 0;

// A returned cell is freed memory to the address checker until it is
// taken again; its link is opened only while it is read or written.
RValue* NextCell(const RValue* cell)
{
    RValue* next;
    host::Memory_MarkUsable(cell, sizeof(next));
    memcpy(&next, cell, sizeof(next));
    host::Memory_MarkFreed(cell, sizeof(next));
    return next;
}

void LinkCell(RValue* cell, RValue* next)
{
    host::Memory_MarkUsable(cell, sizeof(next));
    memcpy(static_cast<void*>(cell), &next, sizeof(next));
    host::Memory_MarkFreed(cell, sizeof(RValue));
}

}  // namespace

RValue* RValuePool_Alloc()
{
    RValue* cell = g_ReturnedCells;
    if (!cell)
        return static_cast<RValue*>(g_RValuePool.Alloc(false));
    g_ReturnedCells = NextCell(cell);
    --g_ReturnedCount;
    host::Memory_MarkUsable(cell, sizeof(RValue));
    return cell;
}

void RValuePool_ReturnCell(RValue* cell, GCDeferredQueue* queue)
{
    if (!cell)
        return;
    if (queue) {
        LinkCell(cell, queue->cellHead);
        queue->cellHead = cell;
        if (!queue->cellTail)
            queue->cellTail = cell;
        ++queue->cellCount;
        return;
    }
    Reference_CellsReleased(cell, 1);
    LinkCell(cell, g_ReturnedCells);
    g_ReturnedCells = cell;
    ++g_ReturnedCount;
}

void RValuePool_SpliceReturned(RValue* head, RValue* tail, int32_t count)
{
    if (!head)
        return;
    LinkCell(tail, g_ReturnedCells);
    g_ReturnedCells = head;
    g_ReturnedCount += count;
}

int64_t RValuePool_GetFreeBytes()
{
    return (int64_t(g_RValuePool.FreeCount()) + g_ReturnedCount) * 16;
}
