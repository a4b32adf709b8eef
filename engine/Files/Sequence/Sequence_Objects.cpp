/*
 * Walks a sequence's tracks depth first, through siblings, children, clip-mask parts and nested
 * sequences, and gathers object indexes. One ObjectWalk goes by reference through the whole
 * recursion, so repeated objects and repeated sequences are dropped across all levels. Its array
 * is handed to the caller at the end.
 */
#include "Files/Sequence/Sequence_Objects.h"

#include <vector>

#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Platform/MemoryManager.h"

namespace {

// Has no destructor that frees objects, because the array must outlive the walk.
struct ObjectWalk {
    int32_t* objects = nullptr;
    int32_t count = 0;
    // Entered once: a sequence that nests itself would be walked without end.
    std::vector<const CSequence*> entered;

    void Add(int32_t object)
    {
        if (object == -1)
            return;
        // Keeps the order of first meeting: 5, 7, 5 gives 5, 7.
        for (int32_t i = 0; i < count; ++i) {
            if (objects[i] == object)
                return;
        }
        auto* grown = static_cast<int32_t*>(LX_REALLOC(objects, size_t(count + 1) * sizeof(int32_t)));
        // On failure the old array and count still stand, so this index is left out and the walk
        // goes on.
        if (!grown)
            return;
        objects = grown;
        objects[count++] = object;
    }
};

void WalkList(ObjectWalk& walk, CSequenceBaseTrack* first);

template <typename Key, typename Visit>
void ForEachKey(CSequenceBaseTrack* track, Visit visit)
{
    // A store of another key class, or none, casts to null and nothing is visited.
    auto* store = dynamic_cast<CKeyFrameStore<Key>*>(track->GetKeyframeStore());
    if (!store)
        return;
    for (int32_t i = 0; i < store->count; ++i) {
        for (const auto& entry : *store->keyframes[i]->channels) {
            if (entry.value)
                visit(entry.value);
        }
    }
}

void WalkSequence(ObjectWalk& walk, const CSequence* sequence)
{
    for (const CSequence* seen : walk.entered) {
        if (seen == sequence)
            return;
    }
    // Never taken out again, so a sequence nested in two places is walked only at the first.
    walk.entered.push_back(sequence);
    WalkList(walk, sequence->firstTrack);
}

// The track, then its children.
void WalkTrack(ObjectWalk& walk, CSequenceBaseTrack* track)
{
    switch (track->type) {
    case SEQUENCE_TRACK_INSTANCE:
        ForEachKey<CInstanceTrackKey>(track, [&](const CInstanceTrackKey* key) { walk.Add(key->objectIndex); });
        break;
    case SEQUENCE_TRACK_CLIP_MASK: {
        // The mask and subject hang on their own pointers, so they are walked here, before the
        // child list.
        auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
        for (CSequenceBaseTrack* part : {clip->mask, clip->subject}) {
            if (part)
                WalkTrack(walk, part);
        }
        break;
    }
    case SEQUENCE_TRACK_SEQUENCE:
        ForEachKey<CSequenceTrackKey>(track, [&](const CSequenceTrackKey* key) {
            if (const CSequence* nested = SequenceManager_GetSequence(key->sequenceIndex))
                WalkSequence(walk, nested);
        });
        break;
    default:
        break;
    }
    WalkList(walk, track->firstChild);
}

void WalkList(ObjectWalk& walk, CSequenceBaseTrack* first)
{
    for (CSequenceBaseTrack* track = first; track; track = track->nextSibling)
        WalkTrack(walk, track);
}

}  // namespace

int32_t* Sequence_CollectInstanceObjects(CSequence* sequence, int32_t* count)
{
    ObjectWalk walk;
    if (sequence)
        WalkSequence(walk, sequence);
    if (count)
        *count = walk.count;
    return walk.objects;
}
