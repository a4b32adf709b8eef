// The per-step update of every sequence element of the room: heads move by
// the loop mode, track trees evaluate, crossed events are queued and run.
#pragma once

class CRoom;
class CSequence;
struct SequenceManager;

// Sequence frames per update: per game frame, or per second at the game speed.
float Sequence_HeadStep(const CSequence* sequence, double framesPerSecond);

void Sequence_UpdateAll(SequenceManager* manager, CRoom* room);
