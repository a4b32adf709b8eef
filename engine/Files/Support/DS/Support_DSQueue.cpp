/*
 * Keeps the queued values in one array, live from head up to but not including end. Values enter
 * at end and leave at head, and a dequeue now and then shifts the rest down to reuse the front.
 */
#include "Files/Support/DS/Support_DSQueue.h"

#include <cstring>

#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"

namespace {

constexpr int32_t kDSQueueGrowth = 16;
constexpr int32_t kCompactAfter = 16;

}  // namespace

CDS_Queue::~CDS_Queue()
{
    Clear();
}

void CDS_Queue::Enqueue(const RValue* value)
{
    if (end == capacity && !DsValues_Grow(this, kDSQueueGrowth, DS_KIND_QUEUE))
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
    // With head 17 and end 33, the 16 values left move to slots 0 to 15 and slots 16 to 32 become
    // undefined; with end 34 nothing moves yet.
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
    DsValues_Free(this, capacity);
    head = 0;
    end = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this)
        return;
    Clear();
    if (!DsValues_CopyFrom(this, source, source->capacity, DS_KIND_QUEUE, this))
        return;
    // The indexes carry over unchanged; after a failed copy both stay 0 from the clear.
    head = source->head;
    end = source->end;
}

void CDS_Queue::MarkValues() const
{
    DsValues_Mark(this, head, end);
}
