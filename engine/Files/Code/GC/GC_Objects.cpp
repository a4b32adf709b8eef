/*
 * Keeps the table of collected objects and the records a cycle works from: free slots, the gray
 * list and, for each generation, a remembered set, roots and an index range. GC_AddObject gives a
 * new object its slot, setting everything up on first use, and GC_RemoveFromTable takes the slot
 * back. GC_WriteBarrier handles the storing of one object in another: it queues children that a
 * running cycle could miss and records references from older to younger generations. All of it
 * shares g_GC, so what a call does depends on the phase the cycle is in.
 */
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/MemoryManager.h"

constinit GCSettings g_GCSettings;
constinit GCState g_GC;
PtrList<VXObjectBase> g_RootStack;

namespace {

constexpr int32_t kInitialTableCapacity = 128;
constexpr int32_t kRememberedCapacity = 16;

// StartCycle raises the epoch, so the marks of earlier cycles lapse without a visit to each
// object.
bool IsMarked(const VXObjectBase* object)
{
    return object->markEpoch == g_GC.epoch;
}

bool InSweepRange(const VXObjectBase* object)
{
    return object->tableIndex >= g_GC.sweepLo && object->tableIndex < g_GC.sweepHi;
}

// A child that the running cycle must not lose. Once the dispose pass is
// over, everything the game can reach is marked: the rest is dead.
bool NeedsGray(const VXObjectBase* child)
{
    return g_GC.cycleInProgress && g_GC.phase <= GC_PHASE_DISPOSE && InSweepRange(child) && !IsMarked(child) &&
        child->generation <= g_GC.collectingGeneration;
}

bool GrowTable(int32_t newCapacity)
{
    GCObjectTable& table = g_GC.table;
    auto* objects = static_cast<VXObjectBase**>(
        LX_REALLOC(table.objects, sizeof(VXObjectBase*) * uint64_t(newCapacity)));
    if (!objects)
        return false;
    // Stored before the second allocation, since the old block may be gone by now. If that one
    // fails, capacity is unchanged and the table goes on at its old size.
    table.objects = objects;
    auto* indices = static_cast<int32_t*>(LX_REALLOC(table.freeIndices, sizeof(int32_t) * uint64_t(newCapacity)));
    if (!indices)
        return false;
    table.freeIndices = indices;
    for (int32_t i = table.capacity; i < newCapacity; ++i)
        table.objects[i] = nullptr;
    // Pushed from the top down so that the lowest new index is popped first. The stack never holds
    // more than the old capacity, so the new indices fit.
    for (int32_t i = newCapacity - 1; i >= table.capacity; --i)
        table.freeIndices[table.freeCount++] = i;
    table.capacity = newCapacity;
    return true;
}

// The slots a new object may not take, [lo, hi): the empty slots between
// where a compaction fills and where it reads.
struct Excluded {
    int32_t lo;
    int32_t hi;
};

Excluded ExcludedSlots()
{
    if (!g_GC.cycleInProgress || g_GC.phase != GC_PHASE_COMPACT)
        return {0, 0};
    // With compactFill at 9 and the cursor at 40, slots 10 to 39 are withheld.
    return {g_GC.compactFill + 1, g_GC.cursor};
}

// A new object in the sweep range is marked, as what the cycle found
// alive: the barrier shades what is stored into it, the sweep leaves it, and
// it is never taken for one of the dead the sweep has passed. Cycles run for
// many frames, and new objects take the free slots wherever they are.
void MarkInSweepRange(VXObjectBase* object, int32_t index)
{
    if (!g_GC.cycleInProgress || g_GC.phase == GC_PHASE_COMPACT)
        return;
    if (index < g_GC.sweepLo || index >= g_GC.sweepHi)
        return;
    // Both marks are needed: the barrier reads the epoch, while the bitmap is indexed by slot.
    // Index 70 is bit 6 of word 2.
    object->markEpoch = g_GC.epoch;
    g_GC.markBits[index >> 5] |= 1u << (index & 31);
}

bool SlotUsable(int32_t index, Excluded excluded)
{
    return (index < excluded.lo || index >= excluded.hi) && g_GC.table.objects[index] == nullptr;
}

// The scan for an empty slot when the free-index stack gives none.
int32_t ScanForSlot(Excluded excluded)
{
    const GCObjectTable& table = g_GC.table;
    const int32_t lo = excluded.lo;
    const int32_t hi = excluded.hi;
    const int32_t sweepSize = hi - lo;
    const int32_t hint = table.scanHint;
    for (int32_t i = hint; i < (table.capacity < lo ? table.capacity : lo); ++i) {
        if (table.objects[i] == nullptr)
            return i;
    }
    const int32_t start = hi > hint ? hi : hint;
    // Leaves out the withheld slots and those from hi to start, which the last loop covers. With
    // capacity 128, [10, 40) withheld and the hint at 60, the limit is 128 - 30 - 20 = 78: slots
    // 60 to 127, then 0 to 9. The last loop looks at 40 to 59.
    const int32_t limit = table.capacity - sweepSize - (start - hi);
    for (int32_t n = 0, i = start; n < limit; ++n) {
        if (i >= table.capacity)
            i = 0;
        if (SlotUsable(i, excluded))
            return i;
        ++i;
    }
    for (int32_t i = hi; i < (table.capacity < hint ? table.capacity : hint); ++i) {
        if (table.objects[i] == nullptr)
            return i;
    }
    return -1;
}

}  // namespace

void GC_InitTable()
{
    GCObjectTable& table = g_GC.table;
    if (table.objects)
        return;
    table.capacity = 0;
    table.freeCount = 0;
    table.liveCount = 0;
    table.scanHint = 0;
    GrowTable(kInitialTableCapacity);
}

void GC_InitGenerations()
{
    for (GCGeneration& generation : g_GC.generations) {
        if (generation.remembered)
            continue;
        // Clearing alone is not enough: GCGen_Reset then sets the values that do not start at
        // zero, such as the empty index range.
        generation = {};
        generation.remembered = new GCPointerSet(kRememberedCapacity);
        GCGen_Reset(&generation);
    }
}

void GC_Init()
{
    GC_InitTable();
    GC_InitGenerations();
}

void GC_FreeGenerations()
{
    for (GCGeneration& generation : g_GC.generations) {
        delete generation.remembered;
        PtrList_Free(&generation.roots);
        // The null set pointer lets GC_InitGenerations build the record again.
        generation = {};
    }
}

void GC_FreeTable()
{
    GC_ForgetAddresses();
    GCObjectTable& table = g_GC.table;
    MemoryManager_Free(table.objects);
    MemoryManager_Free(table.freeIndices);
    table = {};
    MemoryManager_Free(g_GC.markBits);
    g_GC.markBits = nullptr;
    g_GC.markWords = 0;
    MemoryManager_Free(g_GC.gray);
    g_GC.gray = nullptr;
    g_GC.grayCount = g_GC.grayCapacity = 0;
}

// Returns the slot taken, or -1 when the table cannot grow or no slot is found.
int32_t GC_AddObject(VXObjectBase* object)
{
    if (!g_GC.table.objects)
        GC_Init();
    GCObjectTable& table = g_GC.table;
    const Excluded excluded = ExcludedSlots();
    const int32_t sweepSize = excluded.hi - excluded.lo;
    // Withheld slots count as taken. A full table of 128 grows to 192 with none withheld, and to
    // (128 + 30) * 3 / 2 = 237 with 30 withheld.
    if (table.liveCount >= table.capacity - sweepSize && !GrowTable((table.capacity + sweepSize) * 3 / 2))
        return -1;
    int32_t index = -1;
    // Popped indices that are stale or withheld are dropped for good; a later scan can still find
    // their slots.
    while (table.freeCount > 0 && index < 0) {
        const int32_t candidate = table.freeIndices[--table.freeCount];
        if (SlotUsable(candidate, excluded))
            index = candidate;
    }
    if (index < 0)
        index = ScanForSlot(excluded);
    if (index < 0)
        return -1;
    table.objects[index] = object;
    if (g_GCAddressIndexOn)
        GCAddresses_Add(object);
    ++table.liveCount;
    // PacedWork measures how far behind the cycle is by this count.
    ++g_GC.objectsMade;
    MarkInSweepRange(object, index);
    table.scanHint = index;
    return index;
}

void GC_RemoveFromTable(VXObjectBase* object)
{
    GCObjectTable& table = g_GC.table;
    const int32_t index = object->tableIndex;
    // The slot must still hold this very object, so removing it a second time changes nothing.
    if (index < 0 || index >= table.capacity || table.objects[index] != object)
        return;
    table.objects[index] = nullptr;
    if (g_GCAddressIndexOn)
        GCAddresses_Remove(object);
    // A slot taken by a scan leaves its index on the stack, so that the
    // stack may fill up with stale ones: the scan finds what it cannot hold.
    if (table.freeCount < table.capacity)
        table.freeIndices[table.freeCount++] = index;
    if (index < table.scanHint)
        table.scanHint = index;
    --table.liveCount;
}

void GCGen_WidenRange(GCGeneration* record, int32_t index)
{
    // Two separate tests, since the first index after a reset has to set both ends: 7 and then 3
    // give the range 3 to 7.
    if (index < record->lowestIndex)
        record->lowestIndex = index;
    if (index > record->highestIndex)
        record->highestIndex = index;
}

void GCGen_AddRoot(GCGeneration* record, VXObjectBase* object, bool always)
{
    if (always)
        PtrList_Append(&record->roots, object);
    else
        PtrList_AddUnique(&record->roots, object);
}

void GCGen_Reset(GCGeneration* record)
{
    record->remembered->Clear();
    record->roots.count = 0;
    record->lowestIndex = 0x7FFFFFFF;
    record->highestIndex = -1;
    // The GC frame counter restarts too, so the record starts as never collected.
    record->lastFrame = -1;
    record->referenceTouched = 0;
    record->referenceCollected = 0;
    record->touched = 0;
    record->collected = 0;
    record->referenceRatio = 4096.0f;
    record->previousMaxAge = 0;
    record->maxAge = 0;
    record->referenceGeneration = 0;
    record->traversalTime = 0;
}

void GCGen_Remember(GCGeneration* record, VXObjectBase* object)
{
    if (!record->remembered->Find(object))
        record->remembered->Insert(object, object);
}

void GCGen_Forget(GCGeneration* record, VXObjectBase* object)
{
    record->remembered->Remove(object);
}

void GC_ForgetObject(VXObjectBase* object)
{
    if (!g_GC.table.objects)
        return;
    // The barrier remembers an object in the set of its own generation, as a child, or in lower
    // ones, as a parent, so higher sets need no look. An entry left behind would be followed by
    // StartCycle after the object is gone.
    const int32_t generation = GC_GenerationOf(object);
    for (int32_t g = 0; g <= generation && g < GC_GENERATIONS; ++g)
        GCGen_Forget(&g_GC.generations[g], object);
}

void GC_MarkGray(VXObjectBase* object, bool force)
{
    // Counted even when nothing is queued, because the look itself is work that MarkEntry charges
    // to the step.
    ++g_GC.grayVisits;
    if ((object->flags & OBJECT_FLAG_GRAY) || IsMarked(object))
        return;
    // While marking, the limit is the collected generation: a cycle of generation 1 passes over an
    // object of generation 2 unless it is forced, as roots are.
    if (!force && object->generation > g_GC.grayLimit)
        return;
    if (g_GC.grayCount == g_GC.grayCapacity) {
        const uint32_t capacity = g_GC.grayCapacity ? g_GC.grayCapacity * 2 : 1;
        auto* grown = static_cast<GCGrayEntry*>(LX_REALLOC(g_GC.gray, sizeof(GCGrayEntry) * uint64_t(capacity)));
        if (!grown)
            return;
        g_GC.gray = grown;
        g_GC.grayCapacity = capacity;
    }
    object->flags |= OBJECT_FLAG_GRAY;
    g_GC.gray[g_GC.grayCount++] = GCGrayEntry{object, 0, uint8_t(force)};
}

void GC_DiscardGray()
{
    for (uint32_t i = 0; i < g_GC.grayCount; ++i) {
        // GC_MarkGray refuses an object that is still flagged, so a flag left set would keep it
        // out of later cycles. Value entries carry no flag.
        if (!g_GC.gray[i].isValue)
            static_cast<VXObjectBase*>(g_GC.gray[i].pointer)->flags &= ~OBJECT_FLAG_GRAY;
    }
    g_GC.grayCount = 0;
}

void RValue_MarkGray(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    if ((kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->ptr)
        GC_MarkGray(static_cast<VXObjectBase*>(value->ptr), false);
}

void GC_WriteBarrier(VXObjectBase* parent, VXObjectBase* child)
{
    if (!g_GCSettings.active || !parent || !child)
        return;
    bool queued = false;
    // An unmarked parent in the range queues its children when its own turn comes. A marked one
    // has had its turn, and one outside the range may not get one, so the child is queued now.
    if (NeedsGray(child) && (IsMarked(parent) || !InSweepRange(parent))) {
        GC_MarkGray(child, false);
        queued = true;
    }
    const int32_t childGeneration = GC_GenerationOf(child);
    const int32_t parentGeneration = GC_GenerationOf(parent);
    if (childGeneration >= parentGeneration)
        return;
    if (!g_GC.table.objects)
        GC_Init();
    GCGen_Remember(&g_GC.generations[childGeneration], child);
    // StartCycle has already read the remembered sets, so an entry added during the cycle must be
    // queued here as well.
    if (!queued && NeedsGray(child))
        GC_MarkGray(child, false);
    // A parent of generation 3 with a child of generation 0 goes into sets 1 and 2. A cycle of
    // generation 1 or 2 does not sweep that parent, but starts from it and so reaches the child.
    for (int32_t g = childGeneration + 1; g < parentGeneration; ++g)
        GCGen_Remember(&g_GC.generations[g], parent);
}

void GCRoot_Pop(int count)
{
    // Popping more than the stack holds empties it, and so does a negative count, which turns into
    // a huge unsigned one.
    g_RootStack.count = uint32_t(count) >= g_RootStack.count ? 0 : g_RootStack.count - uint32_t(count);
}

VXObjectBase* GCRoot_Top()
{
    return g_RootStack.count ? g_RootStack.elements[g_RootStack.count - 1] : nullptr;
}
