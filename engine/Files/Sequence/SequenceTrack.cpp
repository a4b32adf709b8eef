#include "Files/Sequence/SequenceTrack.h"

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/TrackIdMap.h"
#include "Files/Sequence/TrackTag.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kTagMapCapacity = 8;

void DeleteTag(int32_t*, CHashMap<int32_t, TrackTag*>::Entry* entry)
{
    delete entry->value;
}

}  // namespace

CSequenceBaseTrack::CSequenceBaseTrack()
{
    objectKind = OBJECT_KIND_SEQUENCE_TRACK;
    trackId = TrackIdMap_Add(this);
}

CSequenceBaseTrack::~CSequenceBaseTrack()
{
    MemoryManager_Free(name);
    // The map's destructor frees its slots only; clearing deletes the tags.
    if (tags)
        tags->Clear();
    delete tags;
}

bool CSequenceBaseTrack::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    for (CAnimCurve* curve : curves)
        GC_MarkGray(curve, false);
    // The child list and the rest of this list are reached link by link.
    for (CSequenceBaseTrack* track : {parent, firstChild, nextSibling}) {
        if (track)
            GC_MarkGray(track, false);
    }
    // Taking the track out of its list later writes into the sequence.
    if (ownerSequence)
        GC_MarkGray(ownerSequence, false);
    if (CSequenceBaseTrack* linked = GetLinkedTrack())
        GC_MarkGray(linked, false);
    if (IKeyframeStore* store = GetResolvedKeyframeStore())
        GC_MarkGray(store, false);
    return true;
}

void CSequenceBaseTrack::Unlink()
{
    // A curve of the list may be dead already; only one that stands in the
    // table, and is rooted there, is touched.
    for (CAnimCurve* curve : curves)
        AnimCurveManager_Remove(curve);
    TrackIdMap_Remove(trackId);
}

void CSequenceBaseTrack::Free(bool recycle)
{
    Unlink();
    CSequenceBaseClass::Free(recycle);
}

void CSequenceBaseTrack::ClearWeakRefs()
{
    Unlink();
    VXObjectBase::ClearWeakRefs();
}

void CSequenceBaseTrack::AddCurve(CAnimCurve* curve)
{
    curves.push_back(curve);
    GC_WriteBarrier(this, curve);
}

CAnimCurve* CSequenceBaseTrack::FindCurveByIndex(int32_t index) const
{
    for (CAnimCurve* curve : curves) {
        if (curve && curve->index == index)
            return curve;
    }
    return nullptr;
}

void CSequenceBaseTrack::AddChildAtFront(CSequenceBaseTrack* child)
{
    child->InsertAtFront(this, firstChild, lastChild);
    child->parent = this;
}

void CSequenceBaseTrack::InsertAtFront(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last)
{
    // A track stands in one list only: two lists sharing its sibling links
    // would join into one chain, a cycle when a track is put before itself.
    TakeOutOfList();
    nextSibling = first;
    if (first)
        first->prevSibling = this;
    else
        last = this;
    first = this;
    GC_WriteBarrier(this, nextSibling);
    GC_WriteBarrier(this, owner);
    GC_WriteBarrier(owner, this);
}

void CSequenceBaseTrack::TakeOutOfList()
{
    if (parent)
        UnlinkFromEnds(parent, parent->firstChild, parent->lastChild);
    else if (ownerSequence)
        UnlinkFromEnds(ownerSequence, ownerSequence->firstTrack, ownerSequence->lastTrack);
    if (prevSibling) {
        prevSibling->nextSibling = nextSibling;
        GC_WriteBarrier(prevSibling, nextSibling);
    }
    if (nextSibling)
        nextSibling->prevSibling = prevSibling;
    parent = nullptr;
    ownerSequence = nullptr;
    nextSibling = nullptr;
    prevSibling = nullptr;
}

void CSequenceBaseTrack::UnlinkFromEnds(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last)
{
    if (first == this) {
        first = nextSibling;
        GC_WriteBarrier(owner, nextSibling);
    }
    if (last == this)
        last = prevSibling;
}

void CSequenceBaseTrack::AddTag(TrackTag* tag)
{
    if (!tags)
        tags = new CHashMap<int32_t, TrackTag*>(kTagMapCapacity, DeleteTag);
    tags->Insert(tag->type, tag);
}

TrackTag* CSequenceBaseTrack::FindTag(int32_t tagType) const
{
    if (!tags)
        return nullptr;
    const auto* entry = tags->Find(tagType);
    return entry ? entry->value : nullptr;
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack()
{
    auto* link = static_cast<TagLink*>(FindTag(TRACK_TAG_LINK));
    if (!link)
        return nullptr;
    if (!link->linkedTrack) {
        const TrackIdMap* map = TrackIdMap_Get();
        const auto* entry = map->Find(link->linkedTrackId);
        link->linkedTrack = entry ? entry->value : nullptr;
        GC_WriteBarrier(this, link->linkedTrack);
    }
    return link->linkedTrack;
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLastLinkedTrack()
{
    // A chain longer than the number of tracks comes back on itself.
    int32_t steps = TrackIdMap_Get()->count;
    CSequenceBaseTrack* last = this;
    while (CSequenceBaseTrack* linked = last->GetLinkedTrack()) {
        if (--steps < 0)
            return this;
        last = linked;
    }
    return last;
}

IKeyframeStore* CSequenceBaseTrack::GetResolvedKeyframeStore()
{
    return GetLastLinkedTrack()->GetKeyframeStore();
}

int32_t CSequenceBaseTrack::GetNumKeyframes()
{
    IKeyframeStore* store = GetResolvedKeyframeStore();
    return store ? store->GetKeyframeCount() : 0;
}
