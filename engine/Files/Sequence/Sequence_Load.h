// The sequences' part in loading the game data: SEQN's reader, their
// preparation and a room's sequence layer. Nothing is read until sequences
// are built: the chunk is read past and rooms get no sequence layer.
#pragma once

#include <cstdint>

bool Sequence_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
bool Sequence_Prepare();

class CRoom;
// Makes the room's "Sequence" layer with one element per listed sequence
// (count little-endian ids at ids, unaligned).
void Room_AddSequenceLayer(CRoom* room, const uint8_t* ids, int32_t count);
