/*
 * Walks a track tree depth first and calls a visitor for the keys of one track type. Tracks,
 * keyframes, keys and nested sequences go onto the shared g_SequenceStack on the way down and come
 * off as their scopes end, so during a visit the stack spells out the key's path. Whatever the
 * caller had pushed beforehand is part of that path too. WalkList, WalkTrack and WalkNested call
 * one another, so the recursion goes as deep as tracks and sequences nest.
 */
#include "Files/Sequence/TrackPath_Walk.h"

#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTracks.h"

namespace {

struct KeyWalk {
    int32_t trackType;
    TrackKeyVisit visit;
    void* context;
};

int32_t KeyTarget(const CInstanceTrackKey* key)
{
    return key->objectIndex;
}

int32_t KeyTarget(const CAudioTrackKey* key)
{
    return key->soundIndex;
}

int32_t KeyTarget(const CSequenceTrackKey* key)
{
    return key->sequenceIndex;
}

// Each key of the track's own store (links are not followed) that names
// something, in store and slot order, pushed with its keyframe.
template <typename Key, typename Act>
void TrackPath_ForEachKey(CSequenceBaseTrack* track, Act act)
{
    // The cast gives null for a missing store or one of another key type; the track then yields no
    // keys.
    auto* store = dynamic_cast<CKeyFrameStore<Key>*>(track->GetKeyframeStore());
    if (!store)
        return;
    for (int32_t i = 0; i < store->count; ++i) {
        Keyframe<Key>* keyframe = store->keyframes[i];
        SequenceStackScope onKeyframe(keyframe);
        for (const auto& entry : *keyframe->channels) {
            Key* key = entry.value;
            if (!key || KeyTarget(key) == -1)
                continue;
            SequenceStackScope onKey(key);
            act(key);
        }
    }
}

void WalkList(const KeyWalk& walk, CSequenceBaseTrack* first);

void WalkNested(const KeyWalk& walk, CSequenceTrackKey* key)
{
    CSequence* nested = SequenceManager_GetSequence(key->sequenceIndex);
    // A sequence that nests itself would be walked without end.
    if (!nested || SequenceStack_Contains(nested))
        return;
    // Pushed before its tracks are walked, so the test above also stops longer loops: with A on
    // the stack, A nests B, B nests A, and the second A is refused. Sibling keys that name the
    // same sequence are both walked, under different paths.
    SequenceStackScope onSequence(nested);
    WalkList(walk, nested->firstTrack);
}

void WalkTrack(const KeyWalk& walk, CSequenceBaseTrack* track)
{
    SequenceStackScope onTrack(track);
    switch (track->type) {
    case SEQUENCE_TRACK_INSTANCE:
        if (walk.trackType == SEQUENCE_TRACK_INSTANCE)
            TrackPath_ForEachKey<CInstanceTrackKey>(track,
                                                    [&](CInstanceTrackKey* key) { walk.visit(key, walk.context); });
        break;
    case SEQUENCE_TRACK_AUDIO:
        if (walk.trackType == SEQUENCE_TRACK_AUDIO)
            TrackPath_ForEachKey<CAudioTrackKey>(track, [&](CAudioTrackKey* key) { walk.visit(key, walk.context); });
        break;
    case SEQUENCE_TRACK_CLIP_MASK: {
        auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
        WalkList(walk, clip->mask);
        WalkList(walk, clip->subject);
        break;
    }
    case SEQUENCE_TRACK_SEQUENCE:
        TrackPath_ForEachKey<CSequenceTrackKey>(track, [&](CSequenceTrackKey* key) { WalkNested(walk, key); });
        break;
    default:
        break;
    }
    // Still inside the track's scope, so a child's path includes its parents. Types without a case
    // above are searched for children too.
    WalkList(walk, track->firstChild);
}

void WalkList(const KeyWalk& walk, CSequenceBaseTrack* first)
{
    for (CSequenceBaseTrack* track = first; track; track = track->nextSibling)
        WalkTrack(walk, track);
}

}  // namespace

void TrackPath_WalkKeys(CSequenceBaseTrack* first, int32_t trackType, TrackKeyVisit visit, void* context)
{
    WalkList(KeyWalk{trackType, visit, context}, first);
}

TrackPath TrackPath_OfStack()
{
    // Borrows the stack's own array, so a later push or pop can change what the path shows;
    // TrackPathMap_Put makes its own copy.
    return TrackPath{g_SequenceStack.count, g_SequenceStack.items};
}
