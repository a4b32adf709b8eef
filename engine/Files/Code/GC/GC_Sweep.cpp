// The end of a cycle, spread over the steps that follow marking under the
// same budget: the dispose pass, the sweep of the unmarked objects, then for
// generation 2 and up remembered-set promotion, promotion and compaction,
// and the figures the policy reads.
#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"

namespace {

// Dead objects that this thread frees itself, once the sweep is over.
PtrList<VXObjectBase> g_FreeHere;

bool IsDead(int32_t index, const VXObjectBase* object, int32_t generation)
{
    return object && !GC_BitSet(index) && object->generation <= generation;
}

// A word of the bitmap whose 32 slots all lie in the range and are marked:
// nothing in it is dead.
bool WholeWordMarked(int32_t index, int32_t end)
{
    return (index & 31) == 0 && index + 32 <= end && g_GC.markBits[index >> 5] == 0xFFFFFFFFu;
}

// The work of a walk's look at one slot: an object, or an empty slot at the
// end of a word (an empty slot costs little more than its read).
int32_t SlotWork(int32_t index, const VXObjectBase* object)
{
    return object || (index & 31) == 31 ? 1 : 0;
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

// The methods due on a dead object, each followed by the marking of what it
// made reachable again, which the pass then finds alive.
void DisposeOf(VXObjectBase* object, int32_t index)
{
    if (RunDispose(object))
        GCMark_Drain();
    if (!g_GCSettings.threadedInForce && !GC_BitSet(index) && VXObjectBase_CallDispose(object))
        GCMark_Drain();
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

void SweepObject(VXObjectBase* object, int32_t index, GCGeneration* record, int32_t generation)
{
    if (object->tableIndex != index) {
        g_pErrorConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", object->tableIndex, index);
        object->tableIndex = index;
    }
    for (int32_t g = 0; g <= generation; ++g)
        GCGen_Forget(&g_GC.generations[g], object);
    // The dispose pass has run every "@@Dispose@@" method due: the sweep runs no script.
    if (!object->IsMethod() && g_GCSettings.threadedInForce) {
        object->ClearWeakRefs();
        Reference_ObjectReleased(object);
        GC_RemoveFromTable(object);
        object->tableIndex = -1;
        if (GCThread_AddToBatch(object)) {
            ++record->collected;
            return;
        }
    }
    if (PtrList_Append(&g_FreeHere, object))
        ++record->collected;
}

// Walks the sweep range from the cursor under the step's budget, handing
// each dead object of the collected generations to visit; false when the
// budget ended the walk first.
template <typename Visit>
bool WalkDead(GCStep* step, Visit visit)
{
    while (g_GC.cursor < g_GC.sweepHi) {
        const int32_t i = g_GC.cursor;
        int32_t work = 1;
        if (WholeWordMarked(i, g_GC.sweepHi)) {
            g_GC.cursor += 32;
        } else {
            ++g_GC.cursor;
            VXObjectBase* object = g_GC.table.objects[i];
            if (IsDead(i, object, step->generation))
                visit(object, i);
            work = SlotWork(i, object);
        }
        if (!GCStep_Spend(step, work))
            return false;
    }
    return true;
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

}  // namespace

bool GC_IsCondemned(const VXObjectBase* object)
{
    // What the sweep frees here stays in the table, behind the cursor, until
    // the sweep ends; the objects made meanwhile are marked wherever they go.
    const int32_t index = object->tableIndex;
    return g_GC.phase == GC_PHASE_SWEEP && index >= g_GC.sweepLo && index < g_GC.sweepHi && !GC_BitSet(index) &&
        object->generation <= g_GC.collectingGeneration;
}

bool GCSweep_Dispose(GCStep* step)
{
    // Objects the dispose methods make in the range are marked: the pass
    // leaves them.
    return WalkDead(step, [](VXObjectBase* object, int32_t index) { DisposeOf(object, index); });
}

bool GCSweep_Sweep(GCStep* step)
{
    const auto sweep = [step](VXObjectBase* object, int32_t index) {
        SweepObject(object, index, step->record, step->generation);
    };
    if (!WalkDead(step, sweep))
        return false;
    FreeHere();
    if (g_GCSettings.threadedInForce)
        GCThread_Publish();
    return true;
}

// Survivors below generation g - 1 move up one generation as the
// compaction reaches them, and the objects of the collected generations
// slide down into the free slots before them. The remembered sets move up
// at once; until the compaction reaches an object, GC_GenerationOf gives
// the barrier its generation to be. New objects never take the empty slots
// between where the compaction fills and where it reads; one made ahead of
// it is moved and promoted as the others are.
void GCSweep_StartCompaction(int32_t generation)
{
    PromoteRemembered(generation);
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
    if (last >= g_GC.table.capacity)
        last = g_GC.table.capacity - 1;
    g_GC.phase = GC_PHASE_COMPACT;
    g_GC.sweepLo = last >= first ? first : 0;
    g_GC.sweepHi = last >= first ? last + 1 : 0;
    g_GC.cursor = g_GC.sweepLo;
    g_GC.compactFill = g_GC.sweepLo - 1;
}

bool GCSweep_Compact(GCStep* step)
{
    GCObjectTable& table = g_GC.table;
    while (g_GC.cursor < g_GC.sweepHi) {
        const int32_t m = g_GC.cursor++;
        VXObjectBase* object = table.objects[m];
        if (object) {
            if (object->generation < step->generation - 1)
                ++object->generation;
            // Every slot from the fill position + 1 up to m is empty by now.
            const int32_t fill = ++g_GC.compactFill;
            if (fill != m) {
                table.objects[fill] = object;
                table.objects[m] = nullptr;
                object->tableIndex = fill;
            }
            GCGen_WidenRange(&g_GC.generations[object->generation], fill);
        }
        if (!GCStep_Spend(step, SlotWork(m, object)))
            return false;
    }
    // New objects go after the compacted ones, where the free slots begin.
    table.freeCount = 0;
    table.scanHint = g_GC.compactFill + 1 < table.capacity ? g_GC.compactFill + 1 : 0;
    return true;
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
    g_GC.phase = GC_PHASE_MARK;
    g_GC.sweepLo = g_GC.sweepHi = 0;
}
