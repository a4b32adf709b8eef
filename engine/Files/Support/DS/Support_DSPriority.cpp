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
// A heap is made afresh once its stale nodes pass a quarter of the entries
// (and a few): the rebuild is linear, the stale nodes cost every pop.
constexpr int32_t kHeapStaleShare = 4;
constexpr int32_t kHeapStaleMin = 32;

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
    Renew(entry);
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
    // A NaN precision makes every comparison of the scan a strict one.
    if (oddPriorities == 0 && g_DsPrecision >= 0 && (heap.made || MakeHeap(heap))) {
        while (!Live(heap.nodes[0]))
            PopTop(heap);
        return heap.nodes[0].entry;
    }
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
    // The last entry took the freed number, which wins more ties.
    if (last != index)
        Renew(index);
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
    Renew(index);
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
bool CDS_Priority::Before(const Heap& heap, const HeapNode& a, const HeapNode& b) const
{
    // RValue_Compare of two plain reals: two infinities of one sign give a NaN
    // difference, which is a tie.
    const double d = a.priority - b.priority;
    if (d < -heapPrecision)
        return !heap.highest;
    if (d > heapPrecision)
        return heap.highest;
    return a.entry < b.entry;
}

void CDS_Priority::SiftUp(Heap& heap, int32_t position, HeapNode node)
{
    while (position > 0) {
        const int32_t parent = (position - 1) / 2;
        if (!Before(heap, node, heap.nodes[parent]))
            break;
        heap.nodes[position] = heap.nodes[parent];
        position = parent;
    }
    heap.nodes[position] = node;
}

// The hole sinks to a leaf along the better children, one comparison a level,
// and the last node climbs from there: most nodes belong near a leaf.
void CDS_Priority::PopTop(Heap& heap)
{
    const int32_t size = --heap.size;
    const HeapNode node = heap.nodes[size];
    int32_t position = 0;
    for (;;) {
        int32_t child = position * 2 + 1;
        if (child >= size)
            break;
        if (child + 1 < size && Before(heap, heap.nodes[child + 1], heap.nodes[child]))
            ++child;
        heap.nodes[position] = heap.nodes[child];
        position = child;
    }
    SiftUp(heap, position, node);
}

void CDS_Priority::Renew(int32_t entry)
{
    if (!AnyHeap())
        return;
    if (++lastTicket == 0) {
        DropHeaps();
        return;
    }
    tickets[entry] = lastTicket;
    for (Heap& heap : heaps) {
        if (!heap.made)
            continue;
        if (heap.size >= int64_t(count) + count / kHeapStaleShare + kHeapStaleMin) {
            if (!MakeHeap(heap))
                return;
            continue;
        }
        if (!Push(heap, {priorities[entry].real, entry, lastTicket}))
            return;
    }
}

bool CDS_Priority::Push(Heap& heap, const HeapNode& node)
{
    if (heap.size == heap.room) {
        const int32_t room = heap.room + std::max(kDSPriorityGrowth, heap.room / 2);
        if (!Resize(&heap.nodes, room)) {
            DropHeaps();
            return false;
        }
        heap.room = room;
    }
    SiftUp(heap, heap.size++, node);
    return true;
}

bool CDS_Priority::MakeHeap(Heap& heap)
{
    const bool fresh = !AnyHeap();
    if (fresh && !Resize(&tickets, capacity)) {
        Error_Print("Unable to order ds_priority of %d entries", count);
        return false;
    }
    const int32_t room = std::max(count + count / 2, kDSPriorityGrowth);
    if (!Resize(&heap.nodes, room)) {
        Error_Print("Unable to order ds_priority of %d entries", count);
        DropHeaps();
        return false;
    }
    heap.made = true;
    heap.room = room;
    heap.size = count;
    if (fresh) {
        heapPrecision = g_DsPrecision;
        lastTicket = 0;
        for (int32_t i = 0; i < count; ++i)
            tickets[i] = ++lastTicket;
    }
    for (int32_t i = 0; i < count; ++i)
        heap.nodes[i] = {priorities[i].real, i, tickets[i]};
    for (int32_t i = count / 2 - 1; i >= 0; --i) {
        // Sinks node i into the heaps below it.
        const HeapNode node = heap.nodes[i];
        int32_t position = i;
        for (;;) {
            int32_t child = position * 2 + 1;
            if (child >= count)
                break;
            if (child + 1 < count && Before(heap, heap.nodes[child + 1], heap.nodes[child]))
                ++child;
            if (!Before(heap, heap.nodes[child], node))
                break;
            heap.nodes[position] = heap.nodes[child];
            position = child;
        }
        heap.nodes[position] = node;
    }
    return true;
}

bool CDS_Priority::FitHeaps()
{
    if (AnyHeap() && !Resize(&tickets, capacity)) {
        DropHeaps();
        return false;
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
        MemoryManager_Free(heap.nodes);
        heap.nodes = nullptr;
        heap.size = 0;
        heap.room = 0;
        heap.made = false;
    }
    MemoryManager_Free(tickets);
    tickets = nullptr;
}

void CDS_Priority::CheckPrecision()
{
    if (heapPrecision != g_DsPrecision)
        DropHeaps();
}
