// Bits over a byte array at a running offset that every call advances: bit n
// is bit (n mod 8) of byte n div 8. The network layer packs inputs with them.
#pragma once

#include <cstdint>

// The width of a "nibble" here: one byte.
constexpr int32_t BITVECTOR_NIBBLE_SIZE = 8;

void BitVector_SetBit(uint8_t* vector, int32_t* offset);
void BitVector_ClearBit(uint8_t* vector, int32_t* offset);
int32_t BitVector_ReadBit(const uint8_t* vector, int32_t* offset);
// Eight bits, the lowest first; the value must be below 256.
void BitVector_WriteNibble(uint8_t* vector, int32_t nibble, int32_t* offset);
int32_t BitVector_ReadNibble(const uint8_t* vector, int32_t* offset);
