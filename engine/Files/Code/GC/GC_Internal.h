// What the collector's own files share: the step being run, the sweep and
// its finishing work, the policy, and the hand-over to the collector thread.
#pragma once

#include <cstdint>

#include "Files/Code/GC/GC.h"

// The collection step of one GC_Collect call.
struct GCStep {
    int32_t generation;
    GCGeneration* record;
    int64_t start;
    int64_t deadline;
    // The table's live count when the step began.
    int32_t liveAtStart;
    bool restart;
};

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

// Runs the "@@Dispose@@" methods of the dead objects not yet disposed; true
// when any ran, which has marking take up what they made reachable again.
bool GCSweep_DisposePass(const GCStep& step);
// With threaded freeing off, runs the "dispose" member of each dead plain
// struct as its release would, before any dead object is freed; true when
// any ran, which has marking take up what they made reachable again.
bool GCSweep_ReleaseDisposePass(const GCStep& step);
// Frees or hands over the dead objects of the collected generations.
void GCSweep_Sweep(const GCStep& step);
// Remembered-set promotion, promotion and compaction, for generation 2 and up.
void GCSweep_Promote(int32_t generation);
// The finished cycle's figures on its generation record.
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
