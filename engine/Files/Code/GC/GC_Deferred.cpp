// Freeing dead objects off the main thread: the collector thread empties
// them into the deferred queue, and the main thread finishes the work that
// touches what it shares with scripts (string and array references, array
// deletion, the free lists and the returned-cells list).
#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/Console.h"

constinit thread_local bool g_GCFreeingBatch = false;

namespace {

GCDeferredQueue g_Queue;

bool IsRecycledKind(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR_PAIR || kind == OBJECT_KIND_METHOD ||
        kind == OBJECT_KIND_PROPERTY;
}

void PushRecycled(GCRecycledList* list, VXObjectBase* object)
{
    object->next = list->head;
    object->prev = nullptr;
    if (list->head)
        list->head->prev = object;
    else
        list->tail = object;
    list->head = object;
}

void ReleaseValue(RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
        if (value->arr)
            Array_Release(value->arr);
        break;
    case VALUE_STRING:
        if (value->str)
            RefString_Release(value->str);
        break;
    default:
        g_pErrorConsole->Output("Invalid rval found in decref list\n");
        break;
    }
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}

}  // namespace

GCDeferredQueue* GCDeferred_Queue()
{
    return &g_Queue;
}

void GCDeferred_ReleaseBatch(VXObjectBase* const* objects, int32_t count)
{
    g_GCFreeingBatch = true;
    for (int32_t i = 0; i < count; ++i)
        GC_ReleaseObject(objects[i], false, &g_Queue);
    g_GCFreeingBatch = false;
}

void GCDeferred_HoldString(RefString* record)
{
    // A record the list has no room for stays allocated: releasing it here
    // could lose a count change the main thread makes meanwhile.
    PtrList_Append(&g_Queue.strings, record);
}

void GC_ReleaseObject(VXObjectBase* object, bool recycle, GCDeferredQueue* queue)
{
    const int32_t kind = object->objectKind;
    object->FreeOnCollectorThread(recycle, queue);
    if (!IsRecycledKind(kind))
        return;
    // A recycled object starts its next life as a plain one.
    object->className = nullptr;
    object->flags = OBJECT_FLAG_EXTENSIBLE;
    if (queue)
        PushRecycled(&queue->recycled[kind], object);
    else
        VXObjectBase_SpliceFreeList(kind, object, object);
}

void GC_ProcessDeferred()
{
    GCDeferredQueue& queue = g_Queue;
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        GCRecycledList& list = queue.recycled[kind];
        if (!list.head)
            continue;
        VXObjectBase_SpliceFreeList(kind, list.head, list.tail);
        list = {};
    }
    for (uint32_t i = queue.values.count; i-- > 0;) {
        RValue* value = queue.values.elements[i];
        ReleaseValue(value);
        if (queue.values.flags[i] == 1)
            RValuePool_ReturnCell(value, &queue);
    }
    queue.values.count = 0;
    for (uint32_t i = 0; i < queue.strings.count; ++i)
        RefString_Release(queue.strings.elements[i]);
    queue.strings.count = 0;
    for (uint32_t i = queue.arrays.count; i-- > 0;) {
        RefDynamicArrayOfRValue* array = queue.arrays.elements[i];
        if (!array) {
            g_pErrorConsole->Output("NULL array found in free list\n");
            continue;
        }
        delete array;
    }
    queue.arrays.count = 0;
    if (queue.cellHead)
        RValuePool_SpliceReturned(queue.cellHead, queue.cellTail, queue.cellCount);
    queue.cellHead = queue.cellTail = nullptr;
    queue.cellCount = 0;
    GCThread_ClearBatch();
}
