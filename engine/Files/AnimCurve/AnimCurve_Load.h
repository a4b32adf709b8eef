// The animation curves' part in loading the game data: ACRV's reader and the
// curves that sequence tracks and keys embed.
#pragma once

#include <cstdint>

class CAnimCurve;

// Reads every curve into the curve table; a corrupt chunk ends the load.
bool AnimCurve_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
// Reads the curve record a track or key embeds at `at` (a word, the channel
// count and the channels in the chunk's layout) and moves `at` past it.
// Registered, the curve takes a slot of the curve table; otherwise it stands
// in none. The owner names the record in the messages of a corrupt file.
CAnimCurve* AnimCurve_ReadEmbedded(uint8_t*& at, uint8_t* data, bool registered, const char* owner);
