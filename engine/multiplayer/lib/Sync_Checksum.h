// The checksum of a saved game state: two sums over its little-endian 16-bit
// words, taken signed, folded to 16 bits after every block of 360 words.
#pragma once

#include <cstdint>

uint32_t Sync_Checksum(const uint8_t* data, int32_t size);
