#include "Files/Support/DS/Support_DSStack.h"

#include "Files/Code/GC/GC.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kDSStackGrowth = 16;

}  // namespace

CDS_Stack::~CDS_Stack()
{
    Clear();
}

bool CDS_Stack::Reserve(int32_t newCapacity)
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
        Error_Print("Unable to grow ds_stack to %d items", newCapacity);
        return false;
    }
    items = grown;
    capacity = newCapacity;
    return true;
}

void CDS_Stack::Push(const RValue* value)
{
    if (count == capacity && (count > INT32_MAX - kDSStackGrowth || !Reserve(count + kDSStackGrowth)))
        return;
    DS_Store(&items[count], value, &proxy, DS_KIND_STACK, this);
    ++count;
}

bool CDS_Stack::Pop(RValue* out)
{
    if (count <= 0)
        return false;
    --count;
    RValue_Free(out);
    *out = items[count];
    RValue_SetUndefined(&items[count]);
    return true;
}

void CDS_Stack::Clear()
{
    for (int32_t i = 0; i < count; ++i)
        RValue_Free(&items[i]);
    MemoryManager_Free(items);
    items = nullptr;
    count = 0;
    capacity = 0;
    DSProxy_Detach(&proxy);
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    if (source == this)
        return;
    Clear();
    if (!Reserve(source->capacity))
        return;
    DSProxy_EnsureLike(&proxy, DS_KIND_STACK, this, source->proxy);
    for (int32_t i = 0; i < source->count; ++i)
        DS_CopyInto(&items[i], &source->items[i], proxy);
    count = source->count;
}

void CDS_Stack::MarkValues() const
{
    for (int32_t i = 0; i < count; ++i)
        RValue_MarkGray(&items[i]);
}
