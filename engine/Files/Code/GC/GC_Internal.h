// What the collector's own files share: the step being run, the sweep and
// its finishing work, the policy, and the hand-over to the collector thread.
#pragma once

#include <cstdint>

#include "Files/Code/GC/GC.h"

// The collection step of one GC_Collect call and the work it has done: past
// its minimum, a step that is no restart ends at the first look at the
// clock after its deadline, every time-check interval of work.
struct GCStep {
    int32_t generation;
    GCGeneration* record;
    int64_t start;
    int64_t deadline;
    // The table's live count when the step began.
    int32_t liveAtStart;
    bool restart;
    int32_t minimumWork;
    int32_t work;
    int32_t nextCheck;
};

// Counts work the step has done; false once it must end (the time it took
// goes to its generation's traversal time).
bool GCStep_Spend(GCStep* step, int32_t units);
// Marks the gray list to its end, past any deadline.
void GCMark_Drain();
// Leaves no cycle running: marking is dropped, a sweep or compaction goes to
// its end (what it took out of the table is freed with its batch), and the
// policy runs for it. A dispose pass under way goes to its end while game
// code may run, so that the "dispose" members it ran do not run again in the
// next cycle; at a reset it is dropped.
void GCCollect_EndRunningCycle(bool gameCodeMayRun);

// Set while the index of GC_FindLiveObject is kept: the table tells it of
// every object it takes and lets go of.
extern bool g_GCAddressIndexOn;
void GCAddresses_Add(const VXObjectBase* object);
void GCAddresses_Remove(const VXObjectBase* object);

// Drops the gray entries not yet processed, clearing their queued flags.
void GC_DiscardGray();

// True when the object's bit is set in the mark bitmap.
inline bool GC_BitSet(int32_t index)
{
    return (g_GC.markBits[index >> 5] >> (index & 31)) & 1;
}

// The phases after marking, each from the cursor on; false when the step's
// budget ended it first, to go on at the next step.
// The dispose pass: runs the "@@Dispose@@" method of each dead object not
// yet disposed and, with threaded freeing off, the "dispose" member of each
// dead plain struct as its release would; what they make reachable again is
// marked before the pass goes on.
bool GCSweep_Dispose(GCStep* step);
// Takes the dead objects of the collected generations out of the table; at
// its end frees them or hands them over, all together, since dead objects
// reference each other.
bool GCSweep_Sweep(GCStep* step);
// For generation 2 and up: remembered-set promotion, then promotion and
// compaction.
void GCSweep_StartCompaction(int32_t generation);
bool GCSweep_Compact(GCStep* step);
// The finished cycle's figures on its generation record; no cycle runs.
void GCSweep_Finish(const GCStep& step);

// Chooses the next generation after a finished cycle and advances the GC frame.
void GCPolicy_Run(int32_t generation);

// The running collector thread has not finished the batch handed to it.
// Without a thread nothing is pending: awaiting the batch frees it here.
bool GCThread_BatchPending();
// Waits for the batch; without a running thread frees it on this thread.
void GCThread_WaitForBatch();
// Adds a dead object to the batch being filled; false when the list cannot grow.
bool GCThread_AddToBatch(VXObjectBase* object);
// Hands a non-empty batch to the thread; an empty one clears its working time.
void GCThread_Publish();
// Forgets the batch once the main thread has processed what it deferred.
void GCThread_ClearBatch();
int64_t GCThread_WorkingTime();

// The collector thread's queue of what the main thread must finish.
GCDeferredQueue* GCDeferred_Queue();
// The thread's work on one batch.
void GCDeferred_ReleaseBatch(VXObjectBase* const* objects, int32_t count);

// The object system's side of freeing (VXObjectBase.cpp, RValuePool.cpp).
// Runs a plain struct's "dispose" member as VXObjectBase_Release would; true
// when it was a method.
bool VXObjectBase_CallDispose(VXObjectBase* object);
// VXObjectBase_Release without the "dispose" call, which has run already.
void VXObjectBase_ReleaseDisposed(VXObjectBase* object, bool recycle);
// Puts a list of freed objects, linked through next, in front of the kind's free list.
void VXObjectBase_SpliceFreeList(int32_t kind, VXObjectBase* head, VXObjectBase* tail);
// Puts a list of cells, linked through their first 8 bytes, in front of the returned cells.
void RValuePool_SpliceReturned(RValue* head, RValue* tail, int32_t count);
