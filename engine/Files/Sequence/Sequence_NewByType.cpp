/*
 * Turns a type number into a new heap object: a track through its own switch, a keyframe or key
 * data through TrackKey_VisitClassOfType, which both share and so accept the same numbers. Nothing
 * here keeps a pointer to what it makes.
 */
#include "Files/Sequence/Sequence_NewByType.h"

#include "Files/Sequence/Keyframe.h"

// Clip masks, their two parts and groups have a track class here but no key class in the visitor,
// so a number that gives a track can still give null from the two functions below.
CSequenceBaseTrack* SequenceTrack_NewOfType(int32_t type)
{
    switch (type) {
    case SEQUENCE_TRACK_GRAPHIC:
        return new CSequenceGraphicTrack();
    case SEQUENCE_TRACK_AUDIO:
        return new CSequenceAudioTrack();
    case SEQUENCE_TRACK_REAL:
        return new CSequenceRealTrack();
    case SEQUENCE_TRACK_COLOUR:
        return new CSequenceColorTrack();
    case SEQUENCE_TRACK_BOOL:
        return new CSequenceBoolTrack();
    case SEQUENCE_TRACK_STRING:
        return new CSequenceStringTrack();
    case SEQUENCE_TRACK_SEQUENCE:
        return new CSequenceSequenceTrack();
    case SEQUENCE_TRACK_CLIP_MASK:
        return new CSequenceClipMaskTrack();
    case SEQUENCE_TRACK_CLIP_MASK_MASK:
        return new CSequenceClipMask_MaskTrack();
    case SEQUENCE_TRACK_CLIP_MASK_SUBJECT:
        return new CSequenceClipMask_SubjectTrack();
    case SEQUENCE_TRACK_GROUP:
        return new CSequenceGroupTrack();
    case SEQUENCE_TRACK_SPRITE_FRAMES:
        return new CSequenceSpriteFramesTrack();
    case SEQUENCE_TRACK_INSTANCE:
        return new CSequenceInstanceTrack();
    case SEQUENCE_TRACK_TEXT:
        return new CSequenceTextTrack();
    default:
        return nullptr;
    }
}

CSequenceBaseClass* Keyframe_NewOfType(int32_t type)
{
    // Stays null unless the visitor runs the lambda, so its bool result need not be looked at.
    CSequenceBaseClass* keyframe = nullptr;
    TrackKey_VisitClassOfType(type, [&]<typename Key>() { keyframe = new Keyframe<Key>(); });
    return keyframe;
}

CTrackKeyBase* TrackKey_NewOfType(int32_t type)
{
    CTrackKeyBase* key = nullptr;
    TrackKey_VisitClassOfType(type, [&]<typename Key>() { key = new Key(); });
    return key;
}
