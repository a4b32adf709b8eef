#include "Files/Sequence/SequenceTrack.h"

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Sequence/TrackIdMap.h"

CSequenceBaseTrack::CSequenceBaseTrack()
{
    objectKind = OBJECT_KIND_SEQUENCE_TRACK;
    trackId = TrackIdMap_Add(this);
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
    if (CSequenceBaseClass* store = GetKeyframeStore())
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
