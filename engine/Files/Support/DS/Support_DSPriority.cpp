#include "Files/Support/DS/Support_DSPriority.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kDSPriorityGrowth = 16;

bool Resize(RValue** block, int32_t capacity)
{
    if (capacity <= 0) {
        MemoryManager_Free(*block);
        *block = nullptr;
        return true;
    }
    auto* grown = static_cast<RValue*>(LX_REALLOC(*block, uint64_t(capacity) * sizeof(RValue)));
    if (!grown)
        return false;
    *block = grown;
    return true;
}

}  // namespace

CDS_Priority::~CDS_Priority()
{
    Clear();
}

bool CDS_Priority::Reserve(int32_t newCapacity)
{
    if (newCapacity == capacity)
        return true;
    if (!Resize(&values, newCapacity) || !Resize(&priorities, newCapacity)) {
        // Both arrays keep at least the old capacity.
        Error_Print("Unable to grow ds_priority to %d entries", newCapacity);
        return false;
    }
    capacity = newCapacity > 0 ? newCapacity : 0;
    return true;
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    if (count == capacity && (count > INT32_MAX - kDSPriorityGrowth || !Reserve(count + kDSPriorityGrowth)))
        return;
    DSProxy_EnsureFor(&proxy, DS_KIND_PRIORITY, this, value);
    DSProxy_EnsureFor(&proxy, DS_KIND_PRIORITY, this, priority);
    DS_CopyInto(&values[count], value, proxy);
    DS_CopyInto(&priorities[count], priority, proxy);
    ++count;
}

int32_t CDS_Priority::FindValue(const RValue* value) const
{
    for (int32_t i = 0; i < count; ++i) {
        if (RValue_Compare(&values[i], value, g_DsPrecision, false) == 0)
            return i;
    }
    return -1;
}

int32_t CDS_Priority::FindExtreme(bool highest) const
{
    if (count <= 0)
        return -1;
    const int wanted = highest ? 1 : -1;
    int32_t best = 0;
    for (int32_t i = 1; i < count; ++i) {
        if (RValue_Compare(&priorities[i], &priorities[best], g_DsPrecision, false) == wanted)
            best = i;
    }
    return best;
}

void CDS_Priority::RemoveAt(int32_t index, RValue* out)
{
    if (out) {
        RValue_Free(out);
        *out = values[index];
    } else {
        RValue_Free(&values[index]);
    }
    RValue_Free(&priorities[index]);
    --count;
    values[index] = values[count];
    priorities[index] = priorities[count];
    RValue_SetUndefined(&values[count]);
    RValue_SetUndefined(&priorities[count]);
}

void CDS_Priority::SetPriority(int32_t index, const RValue* priority)
{
    DS_Store(&priorities[index], priority, &proxy, DS_KIND_PRIORITY, this);
}

void CDS_Priority::Clear()
{
    for (int32_t i = 0; i < capacity; ++i) {
        RValue_Free(&values[i]);
        RValue_Free(&priorities[i]);
    }
    MemoryManager_Free(values);
    MemoryManager_Free(priorities);
    values = nullptr;
    priorities = nullptr;
    count = 0;
    capacity = 0;
    DSProxy_Detach(&proxy);
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (source == this)
        return;
    Clear();
    if (!Reserve(source->capacity))
        return;
    DSProxy_EnsureLike(&proxy, DS_KIND_PRIORITY, this, source->proxy);
    for (int32_t i = 0; i < source->count; ++i) {
        DS_CopyInto(&values[i], &source->values[i], proxy);
        DS_CopyInto(&priorities[i], &source->priorities[i], proxy);
    }
    count = source->count;
}

void CDS_Priority::MarkValues() const
{
    for (int32_t i = 0; i < count; ++i)
        RValue_MarkGray(&values[i]);
    for (int32_t i = 0; i < count; ++i)
        RValue_MarkGray(&priorities[i]);
}
