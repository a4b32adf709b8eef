// The sound manager's part in every frame.
#pragma once

// Once per frame, right after the frame takes the global lock.
void Audio_Tick();
// From the update of the active lists: the Ogg streams' main-thread polling
// when their threads could not be made.
void Audio_PollOgg();

// The listener record, the emitters, the recorders and the play queues.
void Audio_CreateListener();
void Audio_ApplyListener();
void Audio_UpdateEmitters();
void Audio_DeliverRecordings();
void Audio_ProcessQueues();
