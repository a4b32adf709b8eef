// The EXTN chunk: the extension packages of the game data, read into the
// package table. Offsets outside the file fail the load.
#pragma once

#include <cstdint>

bool Extension_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
