// Which generation the next cycle collects: the young one, unless the last
// collection was big enough to matter and its survivors, its collection
// ratio or its marking time say that older garbage is piling up, or the
// table has grown past what the last full collection left.
#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"

namespace {

// The oldest generation that objects reach while the game runs.
constexpr int32_t kFullGeneration = GC_LOAD_GENERATION - 1;

bool SurvivorsGrew(const GCGeneration& record)
{
    const int32_t reference = record.referenceTouched - record.referenceCollected;
    const float ratio = reference > 0 ? float(record.touched - record.collected) / float(reference) : 0.0f;
    return ratio > g_GCSettings.survivorGrowthLimit;
}

// Also raises the reference ratio, so that the test gets harder each time.
bool RatioDropped(GCGeneration& record)
{
    const float reference = record.referenceRatio;
    if (reference == 0.0f)
        return true;
    if (reference < 0.0f)
        return false;
    const float ratio = float(record.collected) / float(record.touched);
    record.referenceRatio = reference * g_GCSettings.ratioGrowth;
    return ratio < g_GCSettings.collectionRatioLimit && ratio / record.referenceRatio < g_GCSettings.ratioDropLimit;
}

bool MarkingSlowed(int32_t generation, const GCGeneration& record)
{
    const int64_t younger = g_GC.generations[generation - 1].traversalTime;
    return younger > 0 && double(record.traversalTime) / double(younger) > g_GCSettings.traversalRatioLimit;
}

bool ShouldEscalate(int32_t generation, GCGeneration& record)
{
    if (SurvivorsGrew(record))
        return true;
    if (generation < 3 && record.touched > 0 && RatioDropped(record))
        return true;
    return (generation == 1 || generation == 2) && MarkingSlowed(generation, record);
}

// Young collections never free what died after reaching an older
// generation, nor what a stale remembered entry keeps as a root of its own
// (an instance destroyed after the global container held it): only a
// collection of the generations that hold those references does. Once the
// table has grown by more than the full collection's survivors, or by the
// touched threshold in a small game, the next cycle is a full one, so dead
// objects stay within a bound of the live ones at a cost proportional to
// what was made since. Survivors freed since by other collections no longer
// count: the growth is weighed from what they left.
bool OutgrewLastFull()
{
    const int32_t live = g_GC.table.liveCount;
    if (live < g_GC.liveAfterFull) {
        const int32_t freed = g_GC.liveAfterFull - live;
        g_GC.markedByFull = g_GC.markedByFull > freed ? g_GC.markedByFull - freed : 0;
        g_GC.liveAfterFull = live;
    }
    const int32_t floor = g_GC.markedByFull > g_GCSettings.touchedThreshold ? g_GC.markedByFull
                                                                            : g_GCSettings.touchedThreshold;
    return live - g_GC.liveAfterFull > floor;
}

}  // namespace

void GCPolicy_Run(int32_t generation)
{
    g_GC.lastCollected = generation;
    GCGeneration& record = g_GC.generations[generation];
    const bool small = record.touched <= g_GCSettings.touchedThreshold &&
        record.traversalTime <= g_GCSettings.traversalThreshold;
    int32_t next = 0;
    if (record.referenceTouched != 0 && !small && ShouldEscalate(generation, record))
        next = generation + 1;
    if (next >= GC_LOAD_GENERATION) {
        next = 3;
        g_GC.generations[3].referenceTouched = g_GC.generations[3].touched;
    }
    if (generation >= kFullGeneration) {
        g_GC.liveAfterFull = g_GC.table.liveCount;
        g_GC.markedByFull = record.touched;
    } else if (OutgrewLastFull() && next < kFullGeneration) {
        next = kFullGeneration;
    }
    // A gc_collect made meanwhile (by a dispose method) chose the next one.
    if (!g_GC.forcedRequest)
        g_GC.nextGeneration = next;
    ++g_GC.frameCounter;
}
