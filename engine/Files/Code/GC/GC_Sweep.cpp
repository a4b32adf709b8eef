// The end of a cycle: the dispose pass, the sweep of the unmarked objects,
// remembered-set promotion, promotion and compaction, and the figures the
// policy reads.
#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"

namespace {

// Dead objects that this thread frees itself, once the walk is over.
PtrList<VXObjectBase> g_FreeHere;

bool IsDead(int32_t index, const VXObjectBase* object, int32_t generation)
{
    return object && !GC_BitSet(index) && object->generation <= generation;
}

// Runs the object's "@@Dispose@@" method once; true when it ran.
bool RunDispose(VXObjectBase* object)
{
    if (object->flags & OBJECT_FLAG_DISPOSED)
        return false;
    RValue method;
    object->GetDisposeMethod(&method);
    const bool callable = RValue_Kind(&method) == VALUE_OBJECT && method.obj && method.obj->IsMethod();
    if (callable) {
        RValue result;
        RValue_SetUndefined(&result);
        Method_CallIfMethod(object, &result, &method, 0, nullptr);
        RValue_Free(&result);
        object->flags |= OBJECT_FLAG_DISPOSED;
    }
    RValue_Free(&method);
    return callable;
}

// Frees the dead objects kept for this thread; their "dispose" members ran
// before the sweep. Dead objects reference each other, so nothing is deleted
// before every one of them has dropped what it holds: the objects are
// released, arrays only emptied (the others' releases still touch them); the
// arrays are deleted last.
void FreeHere()
{
    uint32_t arrays = 0;
    for (uint32_t i = 0; i < g_FreeHere.count; ++i) {
        VXObjectBase* object = g_FreeHere.elements[i];
        if (object->objectKind != OBJECT_KIND_ARRAY) {
            VXObjectBase_ReleaseDisposed(object, false);
            continue;
        }
        object->ClearWeakRefs();
        object->FreeMembers(false, nullptr);
        Array_Resize(static_cast<RefDynamicArrayOfRValue*>(object), 0);
        g_FreeHere.elements[arrays++] = object;
    }
    for (uint32_t i = 0; i < arrays; ++i)
        VXObjectBase_ReleaseDisposed(g_FreeHere.elements[i], false);
    g_FreeHere.count = 0;
}

void SweepObject(VXObjectBase* object, int32_t index, const GCStep& step)
{
    if (object->tableIndex != index) {
        g_pErrorConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", object->tableIndex, index);
        object->tableIndex = index;
    }
    for (int32_t g = 0; g <= step.generation; ++g)
        GCGen_Forget(&g_GC.generations[g], object);
    // The dispose pass has run every "@@Dispose@@" method due: the sweep runs no script.
    if (!object->IsMethod() && g_GCSettings.threadedInForce) {
        object->ClearWeakRefs();
        Reference_ObjectReleased(object);
        GC_RemoveFromTable(object);
        object->tableIndex = -1;
        if (GCThread_AddToBatch(object)) {
            ++step.record->collected;
            return;
        }
    }
    if (PtrList_Append(&g_FreeHere, object))
        ++step.record->collected;
}

void ResetRange(GCGeneration* record)
{
    record->lowestIndex = 0x7FFFFFFF;
    record->highestIndex = -1;
}

// Moves the remembered objects of each generation up with its survivors.
void PromoteRemembered(int32_t generation)
{
    for (int32_t g = generation - 2; g >= 0; --g) {
        GCPointerSet* set = g_GC.generations[g].remembered;
        for (auto& entry : *set)
            GCGen_Remember(&g_GC.generations[g + 1], entry.key);
        set->Clear();
    }
}

// Survivors below generation g - 1 move up one generation, and the objects
// of the collected generations slide down into the free slots before them.
void PromoteAndCompact(int32_t generation)
{
    GCObjectTable& table = g_GC.table;
    int32_t first = 0x7FFFFFFF;
    int32_t last = -1;
    for (int32_t g = 0; g <= generation; ++g) {
        GCGeneration& record = g_GC.generations[g];
        if (record.lowestIndex < first)
            first = record.lowestIndex;
        if (record.highestIndex > last)
            last = record.highestIndex;
        ResetRange(&record);
    }
    if (last >= table.capacity)
        last = table.capacity - 1;
    int32_t fill = first - 1;
    for (int32_t m = first; m <= last; ++m) {
        VXObjectBase* object = table.objects[m];
        if (!object)
            continue;
        if (object->generation < generation - 1)
            ++object->generation;
        // Every slot from fill + 1 up to m is empty by now.
        ++fill;
        if (fill != m) {
            table.objects[fill] = object;
            table.objects[m] = nullptr;
            object->tableIndex = fill;
        }
        GCGen_WidenRange(&g_GC.generations[object->generation], fill);
    }
    table.freeCount = 0;
}

}  // namespace

bool GCSweep_DisposePass(const GCStep& step)
{
    bool ran = false;
    // Dispose methods may make objects; those never land in the sweep range.
    for (int32_t i = g_GC.sweepLo; i < g_GC.sweepHi; ++i) {
        VXObjectBase* object = g_GC.table.objects[i];
        if (IsDead(i, object, step.generation) && RunDispose(object))
            ran = true;
    }
    return ran;
}

bool GCSweep_ReleaseDisposePass(const GCStep& step)
{
    bool ran = false;
    for (int32_t i = g_GC.sweepLo; i < g_GC.sweepHi; ++i) {
        VXObjectBase* object = g_GC.table.objects[i];
        if (IsDead(i, object, step.generation) && VXObjectBase_CallDispose(object))
            ran = true;
    }
    return ran;
}

void GCSweep_Sweep(const GCStep& step)
{
    step.record->collected = 0;
    const int32_t lo = g_GC.sweepLo;
    const int32_t hi = g_GC.sweepHi;
    int32_t examined = 0;
    for (int32_t word = lo >> 5; word * 32 < hi; ++word) {
        const int32_t begin = word * 32 > lo ? word * 32 : lo;
        const int32_t end = word * 32 + 32 < hi ? word * 32 + 32 : hi;
        const uint32_t bits = g_GC.markBits[word];
        if (bits == 0xFFFFFFFFu) {
            examined += end - begin;
        } else {
            for (int32_t i = begin; i < end; ++i) {
                VXObjectBase* object = g_GC.table.objects[i];
                if ((bits >> (i & 31)) & 1) {
                    ++examined;
                    continue;
                }
                if (!object)
                    continue;
                ++examined;
                if (object->generation <= step.generation)
                    SweepObject(object, i, step);
            }
        }
        if (examined >= step.liveAtStart)
            break;
    }
    FreeHere();
    if (g_GCSettings.threadedInForce)
        GCThread_Publish();
}

void GCSweep_Promote(int32_t generation)
{
    if (generation < 2)
        return;
    PromoteRemembered(generation);
    PromoteAndCompact(generation);
}

void GCSweep_Finish(const GCStep& step)
{
    GCGeneration* record = step.record;
    const int32_t marked = g_GC.markedCount;
    const int32_t lastFrame = record->lastFrame;
    if (lastFrame == -1) {
        record->referenceCollected = record->collected;
        record->referenceTouched = marked;
        record->referenceGeneration = step.generation;
    } else if (lastFrame + 1 < g_GC.frameCounter) {
        record->referenceGeneration = step.generation;
        for (int32_t g = step.generation + 1; g < GC_GENERATIONS; ++g) {
            if (g_GC.generations[g].lastFrame <= lastFrame)
                continue;
            record->referenceTouched = marked;
            record->referenceRatio = marked < 1 ? 4096.0f : float(record->collected) / float(marked);
            record->previousMaxAge = record->maxAge;
            record->referenceGeneration = g;
        }
    }
    record->maxAge = g_GC.cycleMaxAge;
    record->lastFrame = g_GC.frameCounter;
    record->touched = marked;
    record->traversalTime += Timing_Microseconds() - step.start;
    g_GC.cycleFinished = true;
    g_GC.cycleInProgress = false;
    g_GC.sweepLo = g_GC.sweepHi = 0;
}
