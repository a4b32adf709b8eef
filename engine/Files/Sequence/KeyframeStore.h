// A keyframe store: a track's (or a sequence's list's) keyframes of one key
// class in ascending frame order, and the searches the evaluation and event
// code run on them every step.
#pragma once

#include <cstdint>

#include "Files/Sequence/Keyframe.h"
#include "Files/Sequence/SequenceBaseClass.h"

// Loop modes of a sequence.
constexpr int32_t SEQUENCE_PLAY_ONCE = 0;
constexpr int32_t SEQUENCE_LOOP = 1;
constexpr int32_t SEQUENCE_PING_PONG = 2;

// What code that does not know the key class asks of a store. For script
// code a store is a plain struct of class "SequenceKeyframeStore" with one
// accessor member, "keyframes".
class IKeyframeStore : public CSequenceBaseClass {
public:
    IKeyframeStore();

    virtual int32_t GetKeyframeCount() = 0;
    // The keyframes crossed by one step of a playing head from one position
    // to another, as up to two runs (firsts[i], lasts[i]), the first of each
    // run being the keyframe met first; -1 where a run is absent. A step
    // under loop or ping-pong that wrapped or turned is searched as its two
    // parts. stepsPerFrame is the reciprocal of the head's movement per step.
    virtual bool FindKeyframesInRange(int32_t loopMode, float stepsPerFrame, float sequenceLength, float from, float to,
                                      float direction, int32_t* firsts, int32_t* lasts, bool inclusive,
                                      bool wrapped) = 0;
};

template <typename T>
class CKeyFrameStore final : public IKeyframeStore {
public:
    CKeyFrameStore() = default;
    ~CKeyFrameStore() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    // Takes the newest stamp of its keyframes.
    void RecomputeChangeStamp() override;
    int32_t GetKeyframeCount() override { return count; }
    bool FindKeyframesInRange(int32_t loopMode, float stepsPerFrame, float sequenceLength, float from, float to,
                              float direction, int32_t* firsts, int32_t* lasts, bool inclusive, bool wrapped) override;

    // A new keyframe in frame order that takes over the channel map; false,
    // leaving the map the caller's, when a keyframe at that frame exists.
    bool AddKeyframe(float frame, float length, bool stretch, bool disabled,
                     typename Keyframe<T>::ChannelMap* channels);
    // The keyframes become the list, in its order, unsorted; false when the
    // array could not grow, changing nothing.
    bool ReplaceKeyframes(Keyframe<T>* const* list, int32_t listCount);

    // The keyframe that holds the position, or -1. A head standing exactly on
    // the end of the sequence still finds a last keyframe that ends there.
    int32_t FindKeyframeAt(float position, float sequenceLength) const;
    // 0 for an index outside the store.
    float GetKeyframeDuration(int32_t index, float sequenceLength) const;
    // The run of keyframes touched by one straight move of the head, the
    // keyframe met first first; false, leaving the outputs, when none is.
    bool FindKeyframesBetween(float from, float to, int32_t* first, int32_t* last, float direction, bool inclusive,
                              float limit) const;

    // Owned array; the keyframes belong to the collector.
    Keyframe<T>** keyframes = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

private:
    bool Reserve(int32_t wanted);
    // Where a keyframe at that frame goes: after every keyframe whose frame
    // is at most it, in a store kept in frame order by the adds.
    int32_t InsertionPoint(float frame) const;
    // Where the keyframe ends; a stretch keyframe at the next one's frame, the
    // last without end.
    float EndOf(int32_t index) const;
    bool Holds(int32_t index, float position) const;
    // The greatest indexes whose frame is at most lo, and at most (or, open,
    // below) hi; 0 where there is none.
    void LastStartingBefore(float lo, float hi, bool highClosed, int32_t* start, int32_t* end) const;
};

#define SEQUENCE_EXTERN_STORE(T) extern template class CKeyFrameStore<T>;
SEQUENCE_KEY_CLASSES(SEQUENCE_EXTERN_STORE)
#undef SEQUENCE_EXTERN_STORE

// Gives a store its "SequenceKeyframeStore" face and its "keyframes" member.
void KeyframeStore_SetupStruct(IKeyframeStore* store);
