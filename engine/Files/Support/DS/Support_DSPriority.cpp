#include "Files/Support/DS/Support_DSPriority.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The arrays grow by half again, at least by this many entries.
constexpr int32_t kDSPriorityGrowth = 16;

template <typename T>
bool Resize(T** block, int32_t capacity)
{
    if (capacity <= 0) {
        MemoryManager_Free(*block);
        *block = nullptr;
        return true;
    }
    auto* grown = static_cast<T*>(LX_REALLOC(*block, uint64_t(capacity) * sizeof(T)));
    if (!grown)
        return false;
    *block = grown;
    return true;
}

// A real that is a number: what the heaps can order.
bool IsPlain(const RValue* priority)
{
    return priority->kind == VALUE_REAL && !std::isnan(priority->real);
}

// RValue_Compare of two plain reals at the precision.
int ComparePlain(double a, double b, double precision)
{
    const double d = a - b;
    // Only two infinities of one sign give NaN here; they are equal.
    if (std::isnan(d))
        return 0;
    return std::fabs(d) <= precision ? 0 : d < 0 ? -1 : 1;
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
    FitHeaps();
    return true;
}

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    if (count == capacity) {
        const int32_t growth = std::max(kDSPriorityGrowth, count / 2);
        if (count > INT32_MAX - growth || !Reserve(count + growth))
            return;
    }
    CheckPrecision();
    DSProxy_EnsureFor(&proxy, DS_KIND_PRIORITY, this, value);
    DSProxy_EnsureFor(&proxy, DS_KIND_PRIORITY, this, priority);
    DS_CopyInto(&values[count], value, proxy);
    DS_CopyInto(&priorities[count], priority, proxy);
    const int32_t entry = count++;
    if (!IsPlain(&priorities[entry])) {
        ++oddPriorities;
        DropHeaps();
        return;
    }
    for (Heap& heap : heaps) {
        if (heap.made) {
            Place(heap, entry, entry);
            SiftUp(heap, entry);
        }
    }
}

int32_t CDS_Priority::FindValue(const RValue* value) const
{
    for (int32_t i = 0; i < count; ++i) {
        if (RValue_Compare(&values[i], value, g_DsPrecision, false) == 0)
            return i;
    }
    return -1;
}

int32_t CDS_Priority::FindExtreme(bool highest)
{
    if (count <= 0)
        return -1;
    CheckPrecision();
    Heap& heap = heaps[highest ? 1 : 0];
    if (oddPriorities == 0 && (heap.made || MakeHeap(heap)))
        return heap.entries[0];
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
    CheckPrecision();
    if (!IsPlain(&priorities[index]))
        --oddPriorities;
    const int32_t last = count - 1;
    for (Heap& heap : heaps) {
        if (heap.made)
            Detach(heap, index, last);
    }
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
    if (last == index)
        return;
    // The last entry took the freed number: a lower number wins more ties.
    for (Heap& heap : heaps) {
        if (heap.made) {
            Place(heap, heap.at[last], index);
            SiftUp(heap, heap.at[index]);
        }
    }
}

void CDS_Priority::SetPriority(int32_t index, const RValue* priority)
{
    CheckPrecision();
    const bool wasPlain = IsPlain(&priorities[index]);
    DS_Store(&priorities[index], priority, &proxy, DS_KIND_PRIORITY, this);
    const bool plain = IsPlain(&priorities[index]);
    oddPriorities += int32_t(wasPlain) - int32_t(plain);
    if (!plain) {
        DropHeaps();
        return;
    }
    for (Heap& heap : heaps) {
        if (heap.made)
            Settle(heap, index);
    }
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
    oddPriorities = 0;
    DropHeaps();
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
    Refit();
}

void CDS_Priority::MarkValues() const
{
    for (int32_t i = 0; i < count; ++i)
        RValue_MarkGray(&values[i]);
    for (int32_t i = 0; i < count; ++i)
        RValue_MarkGray(&priorities[i]);
}

// The scan's order: the lower (or higher) priority first, then the earlier entry.
bool CDS_Priority::Before(const Heap& heap, int32_t a, int32_t b) const
{
    const int order = ComparePlain(priorities[a].real, priorities[b].real, heapPrecision);
    if (order != 0)
        return &heap == &heaps[0] ? order < 0 : order > 0;
    return a < b;
}

void CDS_Priority::Place(Heap& heap, int32_t position, int32_t entry)
{
    heap.entries[position] = entry;
    heap.at[entry] = position;
}

void CDS_Priority::SiftUp(Heap& heap, int32_t position)
{
    const int32_t entry = heap.entries[position];
    while (position > 0) {
        const int32_t parent = (position - 1) / 2;
        if (!Before(heap, entry, heap.entries[parent]))
            break;
        Place(heap, position, heap.entries[parent]);
        position = parent;
    }
    Place(heap, position, entry);
}

void CDS_Priority::SiftDown(Heap& heap, int32_t position, int32_t size)
{
    const int32_t entry = heap.entries[position];
    for (;;) {
        int32_t child = position * 2 + 1;
        if (child >= size)
            break;
        if (child + 1 < size && Before(heap, heap.entries[child + 1], heap.entries[child]))
            ++child;
        if (!Before(heap, heap.entries[child], entry))
            break;
        Place(heap, position, heap.entries[child]);
        position = child;
    }
    Place(heap, position, entry);
}

// Takes the entry out of a heap of size + 1 entries; the heap's last fills the gap.
void CDS_Priority::Detach(Heap& heap, int32_t entry, int32_t size)
{
    const int32_t position = heap.at[entry];
    if (position == size)
        return;
    Place(heap, position, heap.entries[size]);
    const int32_t moved = heap.entries[position];
    SiftDown(heap, position, size);
    SiftUp(heap, heap.at[moved]);
}

// Moves an entry whose priority changed to its place.
void CDS_Priority::Settle(Heap& heap, int32_t entry)
{
    SiftUp(heap, heap.at[entry]);
    SiftDown(heap, heap.at[entry], count);
}

bool CDS_Priority::MakeHeap(Heap& heap)
{
    if (!Resize(&heap.entries, capacity) || !Resize(&heap.at, capacity)) {
        Error_Print("Unable to order ds_priority of %d entries", count);
        return false;
    }
    heap.made = true;
    heapPrecision = g_DsPrecision;
    for (int32_t i = 0; i < count; ++i)
        Place(heap, i, i);
    for (int32_t i = count / 2 - 1; i >= 0; --i)
        SiftDown(heap, i, count);
    return true;
}

bool CDS_Priority::FitHeaps()
{
    for (Heap& heap : heaps) {
        if (heap.made && (!Resize(&heap.entries, capacity) || !Resize(&heap.at, capacity))) {
            DropHeaps();
            return false;
        }
    }
    return true;
}

void CDS_Priority::Refit()
{
    DropHeaps();
    oddPriorities = 0;
    for (int32_t i = 0; i < count; ++i)
        oddPriorities += IsPlain(&priorities[i]) ? 0 : 1;
}

void CDS_Priority::DropHeaps()
{
    for (Heap& heap : heaps) {
        MemoryManager_Free(heap.entries);
        MemoryManager_Free(heap.at);
        heap = {};
    }
}

void CDS_Priority::CheckPrecision()
{
    if (heapPrecision != g_DsPrecision)
        DropHeaps();
}
