#include "Files/Sequence/SequenceTracks.h"

bool CSequenceClipMaskTrack::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!CSequenceBaseTrack::Mark(bitmap, bitmapSize))
        return false;
    // A linked clip mask draws the mask and subject of the track it links to.
    if (GetLinkedTrack())
        return true;
    for (CSequenceBaseTrack* track : {mask, subject}) {
        if (track)
            GC_MarkGray(track, false);
    }
    return true;
}
