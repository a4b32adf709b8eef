// Tracks, keyframes and key data made from a type number, as script code
// asks for them. The type numbers are the track types; 15 and 16 name the
// two key classes of a sequence's own event lists.
#pragma once

#include <cstdint>

#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/TrackKey.h"

class CSequenceBaseTrack;

constexpr int32_t SEQUENCE_KEY_MESSAGE_EVENT = 15;
constexpr int32_t SEQUENCE_KEY_MOMENT_EVENT = 16;

// Calls visit.template operator()<Key>() with the key class of the type
// number; false, calling nothing, for a type without one.
template <typename Visitor>
bool TrackKey_VisitClassOfType(int32_t type, Visitor&& visit)
{
    switch (type) {
    case SEQUENCE_TRACK_GRAPHIC:
        visit.template operator()<CGraphicTrackKey>();
        return true;
    case SEQUENCE_TRACK_AUDIO:
        visit.template operator()<CAudioTrackKey>();
        return true;
    case SEQUENCE_TRACK_REAL:
        visit.template operator()<CRealTrackKey>();
        return true;
    case SEQUENCE_TRACK_COLOUR:
        visit.template operator()<CColorTrackKey>();
        return true;
    case SEQUENCE_TRACK_BOOL:
        visit.template operator()<CBoolTrackKey>();
        return true;
    case SEQUENCE_TRACK_STRING:
        visit.template operator()<CStringTrackKey>();
        return true;
    case SEQUENCE_TRACK_SEQUENCE:
        visit.template operator()<CSequenceTrackKey>();
        return true;
    case SEQUENCE_TRACK_SPRITE_FRAMES:
        visit.template operator()<CSpriteFramesTrackKey>();
        return true;
    case SEQUENCE_TRACK_INSTANCE:
        visit.template operator()<CInstanceTrackKey>();
        return true;
    case SEQUENCE_KEY_MESSAGE_EVENT:
        visit.template operator()<CMessageEventKey>();
        return true;
    case SEQUENCE_KEY_MOMENT_EVENT:
        visit.template operator()<CMomentEventKey>();
        return true;
    case SEQUENCE_TRACK_TEXT:
        visit.template operator()<CTextTrackKey>();
        return true;
    default:
        return false;
    }
}

// A new track of the type's class, in no sequence, with its empty keyframe
// store; null for a type without a track class.
CSequenceBaseTrack* SequenceTrack_NewOfType(int32_t type);
// A new keyframe of the type's key class with no channels; null for a type without one.
CSequenceBaseClass* Keyframe_NewOfType(int32_t type);
// New key data of the type's key class; null for a type without one.
CTrackKeyBase* TrackKey_NewOfType(int32_t type);
