// The base of every sequence track: its id in the track id map, its place in
// the track tree, and the animation curves it owns.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Sequence/SequenceBaseClass.h"

class CAnimCurve;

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

    int32_t trackId;
    // Null for a track directly under a sequence.
    CSequenceBaseTrack* parent = nullptr;
    CSequenceBaseTrack* firstChild = nullptr;
    CSequenceBaseTrack* lastChild = nullptr;
    // The links of the list that holds the track.
    CSequenceBaseTrack* nextSibling = nullptr;
    CSequenceBaseTrack* prevSibling = nullptr;
    std::vector<CAnimCurve*> curves;

private:
    // Takes the track out of the track id map and its curves out of the curve table.
    void Unlink();
};
