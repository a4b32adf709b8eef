/*
 * Registers sequence objects with the collector, frees them and stamps their changes. MarkChanged
 * moves the global counter on, so an object whose syncStamp equals the counter can answer
 * HasChangedSince without asking its children.
 */
#include "Files/Sequence/SequenceBaseClass.h"

int32_t g_SequenceChangeCounter = 1;

CSequenceBaseClass::CSequenceBaseClass() : VXObjectBase(0, VALUE_UNSET)
{
    RegisterWithCollector();
    changeStamp = g_SequenceChangeCounter;
    syncStamp = g_SequenceChangeCounter;
    ++g_SequenceChangeCounter;
}

void CSequenceBaseClass::Free(bool recycle)
{
    // A sweep on this thread frees without asking for ClearWeakRefs first:
    // weak references must not outlive the object.
    VXObjectBase::ClearWeakRefs();
    FreeMembers(recycle, nullptr);
    delete this;
}

void CSequenceBaseClass::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

bool CSequenceBaseClass::HasChangedSince(int32_t stamp)
{
    // With the counter at 9, a syncStamp of 6 recomputes once and becomes 9; further calls skip
    // this until the counter moves.
    if (syncStamp < g_SequenceChangeCounter) {
        RecomputeChangeStamp();
        syncStamp = g_SequenceChangeCounter;
    }
    return stamp < changeStamp;
}

// With the counter at 7, the object is stamped 7 and the caller gets 8.
int32_t CSequenceBaseClass::MarkChanged()
{
    changeStamp = g_SequenceChangeCounter;
    return ++g_SequenceChangeCounter;
}
