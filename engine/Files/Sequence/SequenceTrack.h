// The base of every sequence track: its id in the track id map, its type,
// name and flags, its place in the track tree, its tags, and the animation
// curves it owns.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Sequence/SequenceBaseClass.h"
#include "Files/Sequence/TrackTag.h"
#include "Platform/Hash.h"

class CAnimCurve;
class CSequence;
class IKeyframeStore;
struct TrackEvalParams;

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    CSequenceBaseTrack();
    ~CSequenceBaseTrack() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void ClearWeakRefs() override;

    // Gives the track the struct prototype of its class; none here.
    virtual void SetupTrackPrototype() { }
    // The address of the track's own keyframe-store field; null without one.
    virtual IKeyframeStore** GetKeyframeStoreField() { return nullptr; }
    virtual IKeyframeStore* GetKeyframeStore() { return nullptr; }

    // Appends to the track's own curves.
    void AddCurve(CAnimCurve* curve);
    // The first of its own curves with that index, or null.
    CAnimCurve* FindCurveByIndex(int32_t index) const;
    // Puts the track at the front of the child list, taking it out of the
    // list it stood in first.
    void AddChildAtFront(CSequenceBaseTrack* child);
    // Takes the track out of the list it stood in and puts it at the front of
    // the list whose ends the owner keeps; the caller names the owner in the track.
    void InsertAtFront(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last);
    // Takes the track out of the list that holds it (a parent's children or
    // a sequence's tracks), joining its neighbours; nothing when in none.
    void TakeOutOfList();

    // Takes the tag; one of the same type is replaced.
    void AddTag(TrackTag* tag);
    // Null when the track carries no tag of the type.
    TrackTag* FindTag(int32_t tagType) const;
    // The track the link tag names, found by id on first use and kept; null
    // without a link or while no track has the id.
    CSequenceBaseTrack* GetLinkedTrack();
    // The last track of the link chain; the track itself without a link, and
    // for a chain that comes back on itself.
    CSequenceBaseTrack* GetLastLinkedTrack();
    // The store of the last track of the link chain.
    IKeyframeStore* GetResolvedKeyframeStore();
    int32_t GetNumKeyframes();
    bool IsEnabled() const { return !tags || !FindTag(TRACK_TAG_DISABLE); }
    bool IsVisible() const { return !tags || !FindTag(TRACK_TAG_INVISIBLE); }

    // Sets the parameters that the track's enabled parameter tracks drive at
    // the head into the node's block; channels outside the inherited mask
    // are not held from before.
    void EvaluateParameters(float head, float length, TrackEvalParams* params, uint32_t inheritedMask);
    // The parameter channel the name selects, ASCII case ignored; 0 for
    // none or another name.
    void SetSubTypeFromName();

    int32_t trackId;
    int32_t type = 0;
    // Owned; null for none.
    char* name = nullptr;
    // The parameter channel of a parameter track.
    int32_t subType = 0;
    int32_t traits = 0;
    bool hold = false;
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
    // Tag type to owned tag; null until the first tag.
    CHashMap<int32_t, TrackTag*>* tags = nullptr;

private:
    // Takes the track out of the track id map and its curves out of the curve table.
    void Unlink();
    // Moves the ends of the owner's list that stand on this track to its neighbours.
    void UnlinkFromEnds(VXObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last);
};
