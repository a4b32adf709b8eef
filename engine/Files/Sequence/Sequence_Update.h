// The per-step update of every sequence element of the room: heads move by
// the loop mode, track trees evaluate, crossed events are queued and run.
#pragma once

class CRoom;
struct SequenceManager;

void Sequence_UpdateAll(SequenceManager* manager, CRoom* room);
