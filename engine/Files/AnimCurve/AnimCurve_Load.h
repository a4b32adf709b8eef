// The animation curves' part in loading the game data: ACRV's reader.
// Nothing is read until curves are built: the chunk is read past.
#pragma once

#include <cstdint>

bool AnimCurve_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
