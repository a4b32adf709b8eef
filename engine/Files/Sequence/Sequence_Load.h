// The sequences' part in loading the game data: SEQN's reader, the binding
// of their event functions at game preparation, and a room's sequence layer.
#pragma once

#include <cstdint>

// Reads every sequence into the sequence table; a corrupt chunk ends the load.
bool Sequence_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
// Stores a method for each event function of the loaded sequences in its
// event member, and for each moment keyframe's function in its key's
// "event"; functions that are not found leave -1.
bool Sequence_BindEventFunctions();

class CRoom;
// The room's "Sequence" layer at depth 0 with one element per listed index
// (count little-endian words at ids, unaligned) that names a loaded
// sequence; an empty list makes no layer.
void Room_AddSequenceLayer(CRoom* room, const uint8_t* ids, int32_t count);
