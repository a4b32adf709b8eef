/*
 * Builds a sequence with its event members and keyframe stores, tells the collector what it keeps
 * alive, and links and counts its tracks. The stores and tracks are collected objects, so Mark has
 * to reach each of them on every pass. The track list runs through the tracks' own sibling
 * pointers, with the sequence holding the two ends.
 */
#include "Files/Sequence/Sequence.h"

#include "Files/Code/GC/GC.h"
#include "Files/Sequence/SequenceTrack.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Platform/MemoryManager.h"

// In event index order. event_broadcast_message is not among them, so the constructor adds that
// member on its own.
const char* const SequenceEventNames[SEQUENCE_EVENT_COUNT] = {
    "event_create",     "event_destroy",  "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system",
};

CSequence::CSequence()
{
    objectKind = OBJECT_KIND_SEQUENCE;
    Sequence_SetupPrototype(this);
    // Each holds the real -1 until a method is stored in it.
    for (const char* member : SequenceEventNames)
        AddReal(member, -1.0, SEQUENCE_OWN_MEMBER_FLAGS);
    AddReal("event_broadcast_message", -1.0, SEQUENCE_OWN_MEMBER_FLAGS);
    // A barrier follows each store: a collector that marks in steps could otherwise miss a
    // reference put into an object it has already visited.
    messageEventKeyframes = new CKeyFrameStore<CMessageEventKey>();
    GC_WriteBarrier(this, messageEventKeyframes);
    momentKeyframes = new CKeyFrameStore<CMomentEventKey>();
    GC_WriteBarrier(this, momentKeyframes);
}

CSequence::~CSequence()
{
    // Only the name is freed by hand, as the keyframe stores and tracks belong to the collector.
    MemoryManager_Free(name);
}

bool CSequence::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    for (CSequenceBaseClass* store :
         {static_cast<CSequenceBaseClass*>(messageEventKeyframes), static_cast<CSequenceBaseClass*>(momentKeyframes)}) {
        if (store)
            GC_MarkGray(store, false);
    }
    // A track is kept alive here only while it is linked, so one taken out of the list needs
    // another reference to survive.
    for (CSequenceBaseTrack* track = firstTrack; track; track = track->nextSibling)
        GC_MarkGray(track, false);
    return true;
}

void CSequence::AddTrackAtFront(CSequenceBaseTrack* track)
{
    track->InsertAtFront(this, firstTrack, lastTrack);
    track->ownerSequence = this;
}

void CSequence::ClearTracks()
{
    CSequenceBaseTrack* track = firstTrack;
    while (track) {
        // Read before the links are cleared, or the walk would end after the first track.
        CSequenceBaseTrack* following = track->nextSibling;
        track->ownerSequence = nullptr;
        track->nextSibling = nullptr;
        track->prevSibling = nullptr;
        track = following;
    }
    firstTrack = nullptr;
    lastTrack = nullptr;
}

// No count is stored, so each call walks the whole list; an empty one gives 0.
int32_t CSequence::GetTrackCount() const
{
    int32_t count = 0;
    for (const CSequenceBaseTrack* track = firstTrack; track; track = track->nextSibling)
        ++count;
    return count;
}
