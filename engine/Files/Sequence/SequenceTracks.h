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

// Real and colour tracks: values that vary over a keyframe, interpolated or held.
class CSequenceParameterTrack : public CSequenceBaseTrack {
public:
    // 0 or 1, read from the keyframe section.
    int32_t interpolation = 0;
};

class CSequenceGraphicTrack final
    : public CSequenceKeyedTrack<CGraphicTrackKey, SEQUENCE_TRACK_GRAPHIC, TrackPrototype::Generic> { };
class CSequenceAudioTrack final
    : public CSequenceKeyedTrack<CAudioTrackKey, SEQUENCE_TRACK_AUDIO, TrackPrototype::Generic> { };
class CSequenceRealTrack final
    : public CSequenceKeyedTrack<CRealTrackKey, SEQUENCE_TRACK_REAL, TrackPrototype::Real, CSequenceParameterTrack> { };
class CSequenceColorTrack final : public CSequenceKeyedTrack<CColorTrackKey, SEQUENCE_TRACK_COLOUR,
                                                             TrackPrototype::Colour, CSequenceParameterTrack> { };
class CSequenceBoolTrack final
    : public CSequenceKeyedTrack<CBoolTrackKey, SEQUENCE_TRACK_BOOL, TrackPrototype::Generic> { };
class CSequenceStringTrack final
    : public CSequenceKeyedTrack<CStringTrackKey, SEQUENCE_TRACK_STRING, TrackPrototype::Generic> { };
class CSequenceSequenceTrack final
    : public CSequenceKeyedTrack<CSequenceTrackKey, SEQUENCE_TRACK_SEQUENCE, TrackPrototype::Generic> { };
class CSequenceSpriteFramesTrack final
    : public CSequenceKeyedTrack<CSpriteFramesTrackKey, SEQUENCE_TRACK_SPRITE_FRAMES, TrackPrototype::Generic> { };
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
