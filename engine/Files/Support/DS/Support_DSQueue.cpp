#include "Files/Support/DS/Support_DSQueue.h"

#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kDSQueueGrowth = 16;
constexpr int32_t kCompactAfter = 16;

}  // namespace

CDS_Queue::~CDS_Queue()
{
    Clear();
}

bool CDS_Queue::Reserve(int32_t newCapacity)
{
    if (newCapacity == capacity)
        return true;
    if (newCapacity <= 0) {
        MemoryManager_Free(items);
        items = nullptr;
        capacity = 0;
        return true;
    }
    auto* grown = static_cast<RValue*>(LX_REALLOC(items, uint64_t(newCapacity) * sizeof(RValue)));
    if (!grown) {
        Error_Print("Unable to grow ds_queue to %d items", newCapacity);
        return false;
    }
    items = grown;
    capacity = newCapacity;
    return true;
}

void CDS_Queue::Enqueue(const RValue* value)
{
    if (end == capacity && (end > INT32_MAX - kDSQueueGrowth || !Reserve(end + kDSQueueGrowth)))
        return;
    DS_Store(&items[end], value, &proxy, DS_KIND_QUEUE, this);
    ++end;
}

bool CDS_Queue::Dequeue(RValue* out)
{
    if (end <= head)
        return false;
    RValue_Free(out);
    *out = items[head];
    RValue_SetUndefined(&items[head]);
    ++head;
    if (head > kCompactAfter && head > end / 2) {
        const int32_t size = end - head;
        memmove(items, &items[head], uint64_t(size) * sizeof(RValue));
        for (int32_t i = size; i < end; ++i)
            RValue_SetUndefined(&items[i]);
        head = 0;
        end = size;
    }
    return true;
}

void CDS_Queue::Clear()
{
    for (int32_t i = 0; i < capacity; ++i)
        RValue_Free(&items[i]);
    MemoryManager_Free(items);
    items = nullptr;
    head = 0;
    end = 0;
    capacity = 0;
    DSProxy_Detach(&proxy);
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this)
        return;
    Clear();
    if (!Reserve(source->capacity))
        return;
    DSProxy_EnsureLike(&proxy, DS_KIND_QUEUE, this, source->proxy);
    for (int32_t i = 0; i < source->capacity; ++i)
        DS_CopyInto(&items[i], &source->items[i], proxy);
    head = source->head;
    end = source->end;
}

void CDS_Queue::MarkValues() const
{
    for (int32_t i = head; i < end; ++i)
        RValue_MarkGray(&items[i]);
}
