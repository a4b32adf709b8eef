// What the rest of the runner asks of the collector: the final collection,
// the reset between games, the gc_* state, the statistics and the stress
// settings of the tests.
#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Lumbrix/CommandLine.h"

void GC_Shutdown()
{
    if (!g_GCSettings.active || g_CommandLine.headless)
        return;
    // GC_Collect returns at once while collection is disabled and not forced, so the flag is
    // raised for this one call and then put back.
    const uint8_t enabled = g_GCSettings.enabled;
    g_GCSettings.enabled = 1;
    GC_Collect(GC_LOAD_GENERATION);
    if (g_GCSettings.threadedInForce)
        GC_WaitForThread();
    g_GCSettings.enabled = enabled;
}

void GC_Reset()
{
    if (!g_GCSettings.active)
        return;
    // The cleared remembered sets no longer support a cycle's marking.
    GCCollect_EndRunningCycle(false);
    if (g_GCSettings.threadedInForce)
        GC_WaitForThread();
    // Set after the cycle has ended, because ending it may run the policy, which chooses a
    // generation and advances the frame.
    g_GC.nextGeneration = 0;
    g_GC.frameCounter = 0;
    for (GCGeneration& record : g_GC.generations) {
        // A record without a set has not been initialised, and GCGen_Reset clears the set through
        // that pointer.
        if (record.remembered)
            GCGen_Reset(&record);
    }
}

// Collects nothing itself: the next GC_Collect sees the request, runs even when disabled and
// without a time limit, and clears it. A generation of 0 or more passed to that call wins over the
// 3 set here.
void GC_RequestCollect()
{
    g_GC.forcedRequest = true;
    g_GC.nextGeneration = 3;
}

void GC_Enable(bool enabled)
{
    g_GCSettings.enabled = enabled ? 1 : 0;
}

bool GC_IsEnabled()
{
    return g_GCSettings.enabled != 0;
}

void GC_SetTargetFrameTime(int64_t microseconds)
{
    g_GCSettings.targetFrameTime = microseconds < 0 ? 0 : microseconds;
}

int64_t GC_GetTargetFrameTime()
{
    return g_GCSettings.targetFrameTime;
}

// Takes effect when a cycle completes its marking: Mark copies the request once the batch before
// is done.
void GC_SetThreadedFreeing(bool threaded)
{
    g_GCSettings.threadedRequested = threaded ? 1 : 0;
}

void GC_GetStats(GCStats* stats)
{
    *stats = {};
    const GCObjectTable& table = g_GC.table;
    for (int32_t i = 0; i < table.capacity; ++i) {
        const VXObjectBase* object = table.objects[i];
        if (object && object->generation >= 0 && object->generation < GC_GENERATIONS)
            ++stats->objectsInGeneration[object->generation];
    }
    // GC_Collect clears this flag on its way in, so the three figures stay zero after a call that
    // left its cycle unfinished.
    if (g_GC.cycleFinished) {
        const GCGeneration& record = g_GC.generations[g_GC.lastCollected];
        stats->objectsTouched = record.touched;
        stats->objectsCollected = record.collected;
        stats->traversalTime = record.traversalTime;
    }
    stats->collectionTime = GCThread_WorkingTime();
    stats->gcFrame = g_GC.frameCounter;
    stats->generationCollected = g_GC.lastCollected;
    stats->numGenerations = GC_GENERATIONS;
}

void GC_SetStressMode(GCStressMode mode)
{
    g_GCSettings.stressMode = mode;
}

void GC_SafePoint()
{
    switch (g_GCSettings.stressMode) {
    case GC_STRESS_FULL:
        GC_Collect(GC_LOAD_GENERATION);
        break;
    case GC_STRESS_TINY_BUDGET:
        GC_Collect(-1);
        break;
    default:
        break;
    }
}
