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
// The room's "Sequence" layer with one element per listed sequence (count
// little-endian ids at ids, unaligned); rooms get none, as sequence elements
// do not play.
void Room_AddSequenceLayer(CRoom* room, const uint8_t* ids, int32_t count);
