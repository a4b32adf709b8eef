// The collection entry and one collection step: starting or continuing a
// cycle, the roots, incremental marking under the time budget, and the
// hand-off to the dispose pass and the sweep once marking is complete.
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

namespace {

VXObjectBase* g_EngineRoots[GC_ENGINE_ROOT_COUNT];
bool (*g_IsRoomCurrent)() = nullptr;
void (*g_ScriptRoots)() = nullptr;
PtrList<GCHeldValues> g_Held;

// Sizes the bitmap to the table. A new cycle clears all of it; a running one
// keeps its bits and clears only the words the table has grown by.
bool PrepareBitmap(bool newCycle)
{
    const int32_t words = (g_GC.table.capacity + 31) / 32;
    if (words > g_GC.markWords) {
        auto* bits = static_cast<uint32_t*>(LX_REALLOC(g_GC.markBits, sizeof(uint32_t) * uint64_t(words)));
        if (!bits)
            return false;
        memset(bits + g_GC.markWords, 0, sizeof(uint32_t) * size_t(words - g_GC.markWords));
        g_GC.markBits = bits;
        g_GC.markWords = words;
    }
    if (newCycle)
        memset(g_GC.markBits, 0, sizeof(uint32_t) * size_t(g_GC.markWords));
    return true;
}

int64_t TargetTime()
{
    return g_GCSettings.stressMode == GC_STRESS_TINY_BUDGET ? 0 : g_GCSettings.targetFrameTime;
}

// The table indices of generations 0 to g.
void SetSweepRange(int32_t generation)
{
    int32_t lo = 0x7FFFFFFF;
    int32_t hi = -1;
    for (int32_t g = 0; g <= generation; ++g) {
        if (g_GC.generations[g].lowestIndex < lo)
            lo = g_GC.generations[g].lowestIndex;
        if (g_GC.generations[g].highestIndex > hi)
            hi = g_GC.generations[g].highestIndex;
    }
    if (hi < 0 || hi >= g_GC.table.capacity) {
        g_GC.sweepLo = g_GC.sweepHi = 0;
        return;
    }
    g_GC.sweepLo = lo;
    g_GC.sweepHi = hi + 1;
}

void StartCycle(int32_t generation)
{
    ++g_GC.epoch;
    g_GC.collectingGeneration = generation;
    g_GC.grayLimit = generation;
    GCGeneration& record = g_GC.generations[generation];
    record.traversalTime = 0;
    SetSweepRange(generation);
    GC_DiscardGray();
    g_GC.cycleInProgress = true;
    g_GC.markedCount = 0;
    g_GC.cycleMaxAge = 0;
    for (auto& entry : *record.remembered) {
        VXObjectBase* object = entry.key;
        if (object->generation == generation) {
            const int32_t age = int32_t(g_GC.epoch - object->creationEpoch);
            if (age > g_GC.cycleMaxAge)
                g_GC.cycleMaxAge = age;
        }
        GC_MarkGray(object, true);
    }
}

void QueueEngineRoots(GCGeneration* record)
{
    record->roots.count = 0;
    if (g_ScriptRoots)
        g_ScriptRoots();
    for (uint32_t h = 0; h < g_Held.count; ++h) {
        const GCHeldValues* held = g_Held.elements[h];
        for (int32_t i = 0; i < held->count; ++i)
            GC_MarkRootValue(&held->values[i]);
    }
    if (g_IsRoomCurrent && !g_IsRoomCurrent())
        return;
    for (VXObjectBase* instance : g_EngineRoots) {
        if (instance)
            GCGen_AddRoot(record, instance, true);
    }
    for (uint32_t i = 0; i < record->roots.count; ++i)
        GC_MarkGray(record->roots.elements[i], true);
}

// What a step marks before it looks at the clock: grows with the objects
// made since the previous step.
int32_t MinimumWork(int32_t liveCount)
{
    int32_t work = 0;
    if (g_GCSettings.previousLiveCount >= 0) {
        const int32_t grown = liveCount > g_GCSettings.previousLiveCount ? liveCount - g_GCSettings.previousLiveCount
                                                                         : 0;
        const float smoothing = g_GCSettings.budgetSmoothing;
        g_GC.workBudget = float(grown) * g_GCSettings.budgetGrowth * smoothing + (1.0f - smoothing) * g_GC.workBudget;
        work = int32_t(g_GC.workBudget);
    }
    g_GCSettings.previousLiveCount = liveCount;
    return work;
}

// Processes gray entries; false when the deadline stopped it first.
bool MarkGray(const GCStep& step, int32_t minimumWork)
{
    const int32_t interval = g_GCSettings.timeCheckInterval > 0 ? g_GCSettings.timeCheckInterval : 1;
    int32_t done = 0;
    while (g_GC.grayPosition < g_GC.grayCount) {
        // Marking appends to the list, which may move it.
        const GCGrayEntry entry = g_GC.gray[g_GC.grayPosition];
        if (entry.isValue) {
            RValue_MarkGray(static_cast<const RValue*>(entry.pointer));
        } else {
            auto* object = static_cast<VXObjectBase*>(entry.pointer);
            if (entry.force)
                g_GC.force = true;
            object->Mark(g_GC.markBits, g_GC.table.capacity);
            object->flags &= ~OBJECT_FLAG_GRAY;
        }
        ++g_GC.grayPosition;
        ++done;
        if (step.restart || done < minimumWork || done % interval != 0)
            continue;
        const int64_t now = Timing_Microseconds();
        if (now > step.deadline) {
            step.record->traversalTime += now - step.start;
            return false;
        }
    }
    return true;
}

void EndCycleUnswept()
{
    g_GC.cycleInProgress = false;
    g_GC.sweepLo = g_GC.sweepHi = 0;
    GC_DiscardGray();
}

// Marks, to the end and past the deadline, what code run since marking
// ended made reachable again; the objects it made grew the table. False
// when the bitmap could not grow with it.
bool FinishMarking(const GCStep& step)
{
    if (!PrepareBitmap(false))
        return false;
    GCStep finishing = step;
    finishing.restart = true;
    QueueEngineRoots(finishing.record);
    MarkGray(finishing, 0);
    return true;
}

// False when nothing was collected because the generation is out of range or
// the bitmap could not grow.
bool CollectStep(int32_t generation, bool restart)
{
    const bool starting = !g_GC.cycleInProgress;
    if (starting && (generation < 0 || generation >= GC_GENERATIONS))
        return false;
    if (!PrepareBitmap(starting))
        return false;
    GCStep step{};
    step.restart = restart;
    step.liveAtStart = g_GC.table.liveCount;
    if (starting)
        StartCycle(generation);
    step.generation = g_GC.collectingGeneration;
    step.record = &g_GC.generations[step.generation];
    step.start = Timing_Microseconds();
    step.deadline = step.start + TargetTime();
    QueueEngineRoots(step.record);
    if (!MarkGray(step, MinimumWork(step.liveAtStart)))
        return true;
    if (g_GCSettings.threadedInForce) {
        if (!restart && GCThread_BatchPending())
            return true;
        GC_WaitForThread();
    }
    g_GCSettings.threadedInForce = g_GCSettings.threadedRequested;
    g_GC.grayLimit = GC_GENERATIONS;
    // The dispose methods run game code: what they make reachable again is
    // marked before anything is swept, and the rest is freed by this cycle.
    // A cycle that let them end it unswept would free nothing while a new
    // one dies in every cycle.
    if (GCSweep_DisposePass(step) && !FinishMarking(step)) {
        EndCycleUnswept();
        return true;
    }
    if (!g_GCSettings.threadedInForce && GCSweep_ReleaseDisposePass(step) && !FinishMarking(step)) {
        EndCycleUnswept();
        return true;
    }
    GCSweep_Sweep(step);
    GCSweep_Promote(step.generation);
    GCSweep_Finish(step);
    return true;
}

// Dispose methods run inside a collection: one that they start, or that a
// safe point under them starts, would sweep under the running one.
struct CollectingScope {
    CollectingScope() { g_GC.collecting = true; }
    ~CollectingScope() { g_GC.collecting = false; }
    CollectingScope(const CollectingScope&) = delete;
    CollectingScope& operator=(const CollectingScope&) = delete;
};

}  // namespace

// Without room for the entry the values go unheld.
GCHeldValues::GCHeldValues(const RValue* held, int32_t heldCount)
    : values(held), count(PtrList_Append(&g_Held, this) ? heldCount : 0)
{ }

GCHeldValues::~GCHeldValues()
{
    for (uint32_t h = g_Held.count; h-- > 0;) {
        if (g_Held.elements[h] != this)
            continue;
        memmove(&g_Held.elements[h], &g_Held.elements[h + 1], sizeof(*g_Held.elements) * (g_Held.count - h - 1));
        --g_Held.count;
        return;
    }
}

void GC_SetScriptRoots(void (*marker)())
{
    g_ScriptRoots = marker;
}

void GC_MarkRootValue(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    if ((kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && value->ptr)
        GC_MarkGray(static_cast<VXObjectBase*>(value->ptr), true);
}

void GC_Collect(int32_t generation)
{
    if (g_GC.collecting)
        return;
    CollectingScope collecting;
    g_GC.cycleFinished = false;
    if (!g_GCSettings.active || generation >= GC_GENERATIONS)
        return;
    if (!g_GCSettings.enabled && !g_GC.forcedRequest)
        return;
    if (!g_GC.table.objects)
        GC_Init();
    const bool restart = g_GC.forcedRequest || generation >= 0;
    if (restart && g_GC.cycleInProgress) {
        g_GC.cycleInProgress = false;
        g_GC.sweepLo = g_GC.sweepHi = 0;
    }
    g_GC.forcedRequest = false;
    if (!g_GC.cycleInProgress) {
        if (generation >= 0)
            g_GC.nextGeneration = generation;
        for (int32_t g = 0; g < g_GC.nextGeneration; ++g)
            g_GC.generations[g].remembered->ShrinkAsRememberedSet();
    }
    if (!CollectStep(g_GC.nextGeneration, restart) || g_GC.cycleInProgress)
        return;
    GCPolicy_Run(g_GC.collectingGeneration);
}

void GC_SetEngineRoot(GCEngineRoot which, VXObjectBase* instance)
{
    if (which >= 0 && which < GC_ENGINE_ROOT_COUNT)
        g_EngineRoots[which] = instance;
}

void GC_SetRoomQuery(bool (*isRoomCurrent)())
{
    g_IsRoomCurrent = isRoomCurrent;
}
