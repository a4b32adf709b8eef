// The walk of a track tree that a sequence instance's set-ups make: every key
// of one track type that names something, visited with the SequenceStack
// holding its path.
#pragma once

#include <cstdint>

#include "Files/Sequence/TrackPath.h"

class CSequenceBaseTrack;
class CTrackKeyBase;

// Called with the key on top of the stack.
using TrackKeyVisit = void (*)(CTrackKeyBase* key, void* context);

// From the first track along its siblings: the keys of instance tracks
// (14) or audio tracks (2) whose object or sound is not -1, through clip
// masks, children and nested sequences; a sequence already on the stack is
// not entered again. The stack ends as it began.
void TrackPath_WalkKeys(CSequenceBaseTrack* first, int32_t trackType, TrackKeyVisit visit, void* context);

// The stack as it stands: a path to look up, not to keep.
TrackPath TrackPath_OfStack();
