// A keyframe: a span of the sequence timeline, in frames, holding one key of
// class T under each channel number.
#pragma once

#include <cstdint>

#include "Files/Sequence/SequenceBaseClass.h"
#include "Files/Sequence/TrackKey.h"
#include "Platform/Hash.h"

// What a keyframe is whatever its key class.
class CKeyframeBase : public CSequenceBaseClass {
public:
    // Where it starts.
    float frame = 0.0f;
    float length = 0.0f;
    // Lasts until the next keyframe of its store (or without end when last);
    // length is then not used to find it.
    bool stretch = false;
    bool disabled = false;
};

template <typename T>
class Keyframe final : public CKeyframeBase {
public:
    // Channel number to key. The keyframe owns the map, not the keys.
    using ChannelMap = CHashMap<int32_t, T*>;

    Keyframe();
    // Takes over the map (a new one for null), passing each key through the
    // write barrier.
    explicit Keyframe(ChannelMap* taken);
    ~Keyframe() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    // Takes the newest stamp of its keys.
    void RecomputeChangeStamp() override;

    // The key of the first used slot of the channel map, or null.
    T* GetFirstKeyData() const;
    // Frees the keyframe's map and takes the given one, passing each key
    // through the write barrier.
    void TakeChannels(ChannelMap* map);

    ChannelMap* channels;
};

// The twelve key classes; their keyframes are made in Keyframe.cpp.
#define SEQUENCE_EXTERN_KEYFRAME(T) extern template class Keyframe<T>;
SEQUENCE_KEY_CLASSES(SEQUENCE_EXTERN_KEYFRAME)
#undef SEQUENCE_EXTERN_KEYFRAME

// The "SequenceKeyframe" prototype, shared by the keyframes of every key class.
void Keyframe_SetupPrototype(CKeyframeBase* keyframe);
