/*
 * Resizes, copies, marks and frees the value storage that lists, stacks and queues share. Each new
 * size goes through DsValues_Reserve, which sets items and capacity together, so capacity stays
 * the length of the block. How many slots are in use is known to the caller, which passes it as a
 * count or range.
 */
#include "Files/Support/DS/Support_DSValues.h"

#include "Files/Code/GC/GC.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The name in the messages of the three kinds kept in value arrays.
const char* DsValues_KindName(int32_t kind)
{
    return kind == DS_KIND_LIST ? "ds_list" : kind == DS_KIND_STACK ? "ds_stack" : "ds_queue";
}

}  // namespace

bool DsValues_Reserve(DsValues* values, int32_t newCapacity, int32_t kind)
{
    if (newCapacity == values->capacity)
        return true;
    if (newCapacity <= 0) {
        MemoryManager_Free(values->items);
        values->items = nullptr;
        values->capacity = 0;
        return true;
    }
    // The product is taken in 64 bits so that a large capacity cannot wrap. The result stays in a
    // local until tested, since items must keep the old block on failure.
    auto* grown = static_cast<RValue*>(LX_REALLOC(values->items, uint64_t(newCapacity) * sizeof(RValue)));
    if (!grown) {
        Error_Print("Unable to grow %s to %d items", DsValues_KindName(kind), newCapacity);
        return false;
    }
    values->items = grown;
    values->capacity = newCapacity;
    return true;
}

bool DsValues_Grow(DsValues* values, int32_t step, int32_t kind)
{
    // Subtracting avoids the overflow it tests for: capacity 2147483640 with step 16 exceeds
    // 2147483631 and is refused.
    return values->capacity <= INT32_MAX - step && DsValues_Reserve(values, values->capacity + step, kind);
}

void DsValues_Free(DsValues* values, int32_t used)
{
    for (int32_t i = 0; i < used; ++i)
        RValue_Free(&values->items[i]);
    MemoryManager_Free(values->items);
    values->items = nullptr;
    values->capacity = 0;
    DSProxy_Detach(&values->proxy);
}

bool DsValues_CopyFrom(DsValues* values, const DsValues* source, int32_t copied, int32_t kind, void* owner)
{
    if (!DsValues_Reserve(values, source->capacity, kind))
        return false;
    // Comes before the copying, which hands the proxy to DS_CopyInto with each value.
    DSProxy_EnsureLike(&values->proxy, kind, owner, source->proxy);
    for (int32_t i = 0; i < copied; ++i)
        DS_CopyInto(&values->items[i], &source->items[i], values->proxy);
    return true;
}

void DsValues_Mark(const DsValues* values, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i)
        RValue_MarkGray(&values->items[i]);
}
