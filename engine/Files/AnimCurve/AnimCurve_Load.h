// The animation curves' part in loading the game data; filled by the sequences issue.
#pragma once

#include <cstdint>

bool AnimCurve_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);
