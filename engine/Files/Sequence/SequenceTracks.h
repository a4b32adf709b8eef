// The track classes: each has a type number and a struct prototype, and the
// kinds with keys a keyframe store of their key class. Real and colour tracks
// are parameter tracks; a clip-mask track clips a subject track to a mask.
#pragma once

#include <cstdint>

#include "Files/Code/GC/GC.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/SequenceTrack.h"

// Type numbers; 12, 15 and 16 belong to no class.
constexpr int32_t SEQUENCE_TRACK_GRAPHIC = 1;
constexpr int32_t SEQUENCE_TRACK_AUDIO = 2;
constexpr int32_t SEQUENCE_TRACK_REAL = 3;
constexpr int32_t SEQUENCE_TRACK_COLOUR = 4;
constexpr int32_t SEQUENCE_TRACK_BOOL = 5;
constexpr int32_t SEQUENCE_TRACK_STRING = 6;
constexpr int32_t SEQUENCE_TRACK_SEQUENCE = 7;
constexpr int32_t SEQUENCE_TRACK_CLIP_MASK = 8;
constexpr int32_t SEQUENCE_TRACK_CLIP_MASK_MASK = 9;
constexpr int32_t SEQUENCE_TRACK_CLIP_MASK_SUBJECT = 10;
constexpr int32_t SEQUENCE_TRACK_GROUP = 11;
constexpr int32_t SEQUENCE_TRACK_SPRITE_FRAMES = 13;
constexpr int32_t SEQUENCE_TRACK_INSTANCE = 14;
constexpr int32_t SEQUENCE_TRACK_TEXT = 17;

// Real, colour, bool and string tracks: they drive their parent's parameters.
inline bool SequenceTrack_IsParameter(const CSequenceBaseTrack* track)
{
    return track->type >= SEQUENCE_TRACK_REAL && track->type <= SEQUENCE_TRACK_STRING;
}

// The struct prototype a track class gives its objects.
enum class TrackPrototype : int32_t {
    Generic,  // "SequenceTrack"
    ClipMask,
    Colour,
    Real,
};

// Gives the track the prototype, made on the first track that asks for it.
void SequenceTrack_SetupPrototype(CSequenceBaseTrack* track, TrackPrototype prototype);

// A track class: its type number and prototype, given at construction.
template <int32_t Type, TrackPrototype Prototype, typename Base = CSequenceBaseTrack>
class CSequenceTrackClass : public Base {
public:
    void SetupTrackPrototype() override { SequenceTrack_SetupPrototype(this, Prototype); }

protected:
    CSequenceTrackClass()
    {
        this->type = Type;
        SetupTrackPrototype();
    }
};

// A track class with a keyframe store of its key class, made with it.
template <typename Key, int32_t Type, TrackPrototype Prototype, typename Base = CSequenceBaseTrack>
class CSequenceKeyedTrack : public CSequenceTrackClass<Type, Prototype, Base> {
public:
    using KeyClass = Key;

    IKeyframeStore** GetKeyframeStoreField() override { return &keyframeStore; }
    IKeyframeStore* GetKeyframeStore() override { return keyframeStore; }

    // The own store, typed; null once script code took it away.
    CKeyFrameStore<Key>* GetOwnStore() const { return static_cast<CKeyFrameStore<Key>*>(keyframeStore); }

    IKeyframeStore* keyframeStore;

protected:
    CSequenceKeyedTrack() : keyframeStore(new CKeyFrameStore<Key>()) { GC_WriteBarrier(this, keyframeStore); }
};

// A point of a parameter track's sampled channel, in sequence frames.
struct TrackSamplePoint {
    float time;
    float value;
};

// What a parameter track's channel gives: a real track a float, a colour
// track a packed colour (alpha in bits 24-31, red 0-7, green 8-15, blue 16-23).
union TrackChannelValue {
    float real;
    uint32_t colour;
};

// Real and colour tracks: values that vary over a keyframe, interpolated or
// held. Each channel's keys (and the curves they carry) are sampled into
// points once per change of the keys, and looked up in them.
class CSequenceParameterTrack : public CSequenceBaseTrack {
public:
    ~CSequenceParameterTrack() override;

    // The channel at the head; false when the track is disabled, has no keys
    // or the channel has no points.
    virtual bool EvaluateChannel(int32_t channel, float head, float length, TrackChannelValue* out) = 0;
    // Samples the channel's keys afresh.
    virtual void RebuildChannel(int32_t channel, float length) = 0;
    virtual bool KeysChangedSince(int32_t stamp, float head, float length);
    // The keyframe store's change stamp; -1 without a store.
    virtual int32_t KeysChangeStamp();

    // The channel's value at the head from its points, rebuilt first when
    // they are missing or the keys changed; false when it has none.
    bool LookupChannel(int32_t channel, float head, float length, float* out);
    // The channel of the last track of the link chain that starts here.
    bool EvaluateLinkedChannel(int32_t channel, float head, float length, TrackChannelValue* out);

    // Any non-zero value interpolates linearly between points; 0 holds each
    // point's value until the next.
    int32_t interpolation = 0;
    // The channels sampled; a count of -1 marks one not built yet.
    int32_t channelCount = 0;
    int32_t* pointCounts = nullptr;
    int32_t* pointCapacities = nullptr;
    TrackSamplePoint** points = nullptr;

protected:
    // Rebuilds the points when the channel is missing or empty, or the keys
    // changed (tested once per change counter value).
    void EnsureChannel(int32_t channel, float head, float length);
    // The value at the head from the channel's points; false without any.
    bool SampleChannel(int32_t channel, float head, float* out) const;
    // Empties the channel's points, making room for the channel first.
    void ClearChannel(int32_t channel);
    void AppendPoint(int32_t channel, float time, float value);
};

// The packed colour of four components from 0 to 1 (a component at or
// beyond 1, or below 0, gives 255; NaN gives 0).
uint32_t TrackColour_Pack(float alpha, float red, float green, float blue);

class CSequenceRealTrack;
// The integral of the channel over [from, to]: frames advanced at a varying
// image speed, at least 0. False when the channel has no points.
bool IntegrateChannel(CSequenceRealTrack* track, int32_t channel, float from, float to, float* out);

class CSequenceGraphicTrack final
    : public CSequenceKeyedTrack<CGraphicTrackKey, SEQUENCE_TRACK_GRAPHIC, TrackPrototype::Generic> { };
class CSequenceAudioTrack final
    : public CSequenceKeyedTrack<CAudioTrackKey, SEQUENCE_TRACK_AUDIO, TrackPrototype::Generic> { };
class CSequenceRealTrack final
    : public CSequenceKeyedTrack<CRealTrackKey, SEQUENCE_TRACK_REAL, TrackPrototype::Real, CSequenceParameterTrack> {
public:
    bool EvaluateChannel(int32_t channel, float head, float length, TrackChannelValue* out) override;
    void RebuildChannel(int32_t channel, float length) override;
};
// Its channels are the components of the keys' colour: 0 alpha, 1 red, 2
// green, 3 blue, each from 0 to 1.
class CSequenceColorTrack final : public CSequenceKeyedTrack<CColorTrackKey, SEQUENCE_TRACK_COLOUR,
                                                             TrackPrototype::Colour, CSequenceParameterTrack> {
public:
    bool EvaluateChannel(int32_t channel, float head, float length, TrackChannelValue* out) override;
    void RebuildChannel(int32_t channel, float length) override;
};
class CSequenceBoolTrack final
    : public CSequenceKeyedTrack<CBoolTrackKey, SEQUENCE_TRACK_BOOL, TrackPrototype::Generic> { };
class CSequenceStringTrack final
    : public CSequenceKeyedTrack<CStringTrackKey, SEQUENCE_TRACK_STRING, TrackPrototype::Generic> { };
class CSequenceSequenceTrack final
    : public CSequenceKeyedTrack<CSequenceTrackKey, SEQUENCE_TRACK_SEQUENCE, TrackPrototype::Generic> { };
class CSequenceSpriteFramesTrack final
    : public CSequenceKeyedTrack<CSpriteFramesTrackKey, SEQUENCE_TRACK_SPRITE_FRAMES, TrackPrototype::Generic> {
public:
    // The image index the own store shows at the time, moving linearly
    // towards the next keyframe's image, or by one image over a last
    // keyframe's length; -1 where no keyed keyframe holds the time.
    float GetFrameAtTime(float time);
};
class CSequenceInstanceTrack final
    : public CSequenceKeyedTrack<CInstanceTrackKey, SEQUENCE_TRACK_INSTANCE, TrackPrototype::Generic> { };
class CSequenceTextTrack final
    : public CSequenceKeyedTrack<CTextTrackKey, SEQUENCE_TRACK_TEXT, TrackPrototype::Generic> { };

class CSequenceClipMaskTrack final : public CSequenceTrackClass<SEQUENCE_TRACK_CLIP_MASK, TrackPrototype::ClipMask> {
public:
    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;

    // Set by script code; null after loading.
    CSequenceBaseTrack* mask = nullptr;
    CSequenceBaseTrack* subject = nullptr;
};
class CSequenceClipMask_MaskTrack final
    : public CSequenceTrackClass<SEQUENCE_TRACK_CLIP_MASK_MASK, TrackPrototype::Generic> { };
class CSequenceClipMask_SubjectTrack final
    : public CSequenceTrackClass<SEQUENCE_TRACK_CLIP_MASK_SUBJECT, TrackPrototype::Generic> { };
class CSequenceGroupTrack final : public CSequenceTrackClass<SEQUENCE_TRACK_GROUP, TrackPrototype::Generic> { };
