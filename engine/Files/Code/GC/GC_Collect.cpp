// The collection entry and one collection step: starting or continuing a
// cycle and its pace, the roots, marking under the time budget, and the
// phases after it, which go on under the same budget.
#include <algorithm>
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

// Work between two looks at the clock.
int32_t TimeCheckInterval()
{
    return g_GCSettings.timeCheckInterval > 0 ? g_GCSettings.timeCheckInterval : 1;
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

// A cycle's work grows with the objects in its range, at most: marking (an
// entry and a look from its parent for each), the walks of the dispose
// pass, the sweep and, for generation 2 and up, the compaction (a look at
// each, and at each word of empty slots). Paced to be done when the objects
// made since it began reach a quarter of those it may collect, and faster
// the later it is, the table grows by about a quarter while it runs,
// however little time the budget gives it.
void SetPace(int32_t generation)
{
    const int32_t range = g_GC.sweepHi - g_GC.sweepLo;
    const int32_t objects = range < g_GC.table.liveCount ? range : g_GC.table.liveCount;
    const int32_t walks = generation >= 2 ? 3 : 2;
    g_GC.cycleWork = int64_t(objects) * (2 + walks) + int64_t(range) / 32 * walks;
    g_GC.cycleWorkDone = 0;
    g_GC.cycleMadeStart = g_GC.objectsMade;
    g_GC.cycleAllowance = std::max({objects / 4, g_GCSettings.touchedThreshold, 1});
}

// The work the cycle's pace asks of this step.
int32_t PacedWork()
{
    const double made = double(g_GC.objectsMade - g_GC.cycleMadeStart);
    const double owed = double(g_GC.cycleWork) * made / double(g_GC.cycleAllowance) - double(g_GC.cycleWorkDone);
    return owed <= 0 ? 0 : owed >= 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(owed);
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
    SetPace(generation);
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

// Marks the entry's object, or the object its value holds; the work it
// did: one, and one for each object it looked at to queue (an array of a
// thousand structs is a thousand times the work of a struct of numbers).
int32_t MarkEntry(const GCGrayEntry& entry)
{
    const uint32_t visits = g_GC.grayVisits;
    if (entry.isValue) {
        RValue_MarkGray(static_cast<const RValue*>(entry.pointer));
    } else {
        auto* object = static_cast<VXObjectBase*>(entry.pointer);
        if (entry.force)
            g_GC.force = true;
        // The bitmap covers the sweep range: an object past it was made
        // since the cycle began, outside the range, and its bit is never read.
        object->Mark(g_GC.markBits, g_GC.markWords * 32);
        object->flags &= ~OBJECT_FLAG_GRAY;
    }
    return 1 + int32_t(g_GC.grayVisits - visits);
}

// Processes gray entries; false when the budget stopped it first.
bool MarkGray(GCStep* step)
{
    while (g_GC.grayCount > 0) {
        // Marking pushes onto the list, which may move it.
        const GCGrayEntry entry = g_GC.gray[--g_GC.grayCount];
        if (!GCStep_Spend(step, MarkEntry(entry)))
            return false;
    }
    return true;
}

void EndCycleUnswept()
{
    g_GC.cycleInProgress = false;
    g_GC.phase = GC_PHASE_MARK;
    g_GC.sweepLo = g_GC.sweepHi = 0;
    GC_DiscardGray();
}

// Marks under the budget; true once marking is complete and the collector
// thread has freed the batch before, which this cycle's must not join.
bool Mark(GCStep* step)
{
    QueueEngineRoots(step->record);
    if (!MarkGray(step))
        return false;
    if (g_GCSettings.threadedInForce) {
        if (!step->restart && GCThread_BatchPending())
            return false;
        GC_WaitForThread();
    }
    g_GCSettings.threadedInForce = g_GCSettings.threadedRequested;
    g_GC.grayLimit = GC_GENERATIONS;
    return true;
}

// Marks, to the end, what game code run since marking ended made
// reachable again: the frames between the steps, through weak references,
// and dispose methods.
void MarkReachedAgain(GCStep* step)
{
    PrepareBitmap(false);
    QueueEngineRoots(step->record);
    GCMark_Drain();
}

// The dispose pass under the budget, with what the game made reachable
// again marked before it goes on and once more after it.
bool Dispose(GCStep* step)
{
    MarkReachedAgain(step);
    if (!GCSweep_Dispose(step))
        return false;
    MarkReachedAgain(step);
    return true;
}

void EnterPhase(GCPhase phase)
{
    g_GC.phase = phase;
    g_GC.cursor = g_GC.sweepLo;
}

// Runs the cycle from where it is, phase after phase, until the budget ends
// the step or the cycle is over.
void RunPhases(GCStep* step)
{
    if (g_GC.phase == GC_PHASE_MARK) {
        if (!Mark(step))
            return;
        EnterPhase(GC_PHASE_DISPOSE);
    }
    if (g_GC.phase == GC_PHASE_DISPOSE) {
        if (!Dispose(step))
            return;
        step->record->collected = 0;
        EnterPhase(GC_PHASE_SWEEP);
    }
    if (g_GC.phase == GC_PHASE_SWEEP) {
        if (!GCSweep_Sweep(step))
            return;
        if (step->generation >= 2)
            GCSweep_StartCompaction(step->generation);
    }
    if (g_GC.phase == GC_PHASE_COMPACT && !GCSweep_Compact(step))
        return;
    GCSweep_Finish(*step);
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
    const int32_t smoothed = MinimumWork(step.liveAtStart);
    const int32_t paced = PacedWork();
    step.minimumWork = smoothed > paced ? smoothed : paced;
    step.nextCheck = TimeCheckInterval();
    RunPhases(&step);
    g_GC.cycleWorkDone += step.work;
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

bool GCStep_Spend(GCStep* step, int32_t units)
{
    step->work += units;
    if (step->restart || step->work < step->minimumWork || step->work < step->nextCheck)
        return true;
    step->nextCheck = step->work + TimeCheckInterval();
    const int64_t now = Timing_Microseconds();
    if (now <= step->deadline)
        return true;
    step->record->traversalTime += now - step->start;
    return false;
}

void GCMark_Drain()
{
    while (g_GC.grayCount > 0) {
        const GCGrayEntry entry = g_GC.gray[--g_GC.grayCount];
        MarkEntry(entry);
    }
}

void GCCollect_EndRunningCycle(bool gameCodeMayRun)
{
    if (!g_GC.cycleInProgress)
        return;
    if (g_GC.phase == GC_PHASE_MARK || (g_GC.phase == GC_PHASE_DISPOSE && !gameCodeMayRun)) {
        EndCycleUnswept();
        return;
    }
    CollectStep(g_GC.collectingGeneration, true);
    GCPolicy_Run(g_GC.collectingGeneration);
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
    // What gc_collect asked for, which the policy of a cycle ended here
    // would choose again.
    const int32_t requested = generation >= 0 ? generation : g_GC.nextGeneration;
    if (restart)
        GCCollect_EndRunningCycle(true);
    g_GC.forcedRequest = false;
    if (!g_GC.cycleInProgress) {
        if (restart)
            g_GC.nextGeneration = requested;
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
