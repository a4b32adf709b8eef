// The queues of message and moment keyframes crossed by the heads in one
// update. No keyframe is collected, so there is nothing to broadcast or run.
#include "Files/Sequence/Sequence_Events.h"

void Sequence_ClearEventQueues() { }

void Sequence_CollectMessageEvents(CSequenceInstance*, CSequence*, int32_t, double) { }

void Sequence_CollectMomentEvents(CSequenceInstance*, CSequence*, int32_t, double) { }

void Sequence_BroadcastMessages() { }

void Sequence_RunMomentEvents() { }
