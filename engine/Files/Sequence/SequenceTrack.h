// The base of every sequence track: its id in the track id map, its place in
// the track tree, and the animation curves it owns.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Sequence/SequenceBaseClass.h"

class CAnimCurve;
class CSequence;

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    CSequenceBaseTrack();
    ~CSequenceBaseTrack() override = default;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void ClearWeakRefs() override;

    // Gives the track the struct prototype of its class; none here.
    virtual void SetupTrackPrototype() { }
    // The address of the track's own keyframe-store field; null without one.
    virtual CSequenceBaseClass** GetKeyframeStoreField() { return nullptr; }
    virtual CSequenceBaseClass* GetKeyframeStore() { return nullptr; }

    // Appends to the track's own curves.
    void AddCurve(CAnimCurve* curve);
    // The first of its own curves with that index, or null.
    CAnimCurve* FindCurveByIndex(int32_t index) const;
    // Takes the track out of the list that holds it (a parent's children or
    // a sequence's tracks), joining its neighbours; nothing when in none.
    void TakeOutOfList();

    int32_t trackId;
    // Null for a track directly under a sequence.
    CSequenceBaseTrack* parent = nullptr;
    CSequenceBaseTrack* firstChild = nullptr;
    CSequenceBaseTrack* lastChild = nullptr;
    // The sequence whose track list holds the track; null for a child track
    // or one in no list.
    CSequence* ownerSequence = nullptr;
    // The links of the list that holds the track.
    CSequenceBaseTrack* nextSibling = nullptr;
    CSequenceBaseTrack* prevSibling = nullptr;
    std::vector<CAnimCurve*> curves;

private:
    // Takes the track out of the track id map and its curves out of the curve table.
    void Unlink();
    // Moves the ends of the owner's list that stand on this track to its neighbours.
    void UnlinkFromEnds(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last);
};
