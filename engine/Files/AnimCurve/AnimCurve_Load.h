// The animation curves' part in loading the game data: ACRV's reader.
#pragma once

#include <cstdint>

// Reads every curve into the curve table; a corrupt chunk ends the load.
bool AnimCurve_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
