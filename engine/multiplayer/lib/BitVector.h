// Bits over a byte array at a running offset that every call advances: bit n
// is bit (n mod 8) of byte n div 8. The network layer packs inputs with them.
// Runs of bits move a whole byte at a time, so they cost no more than a bit.
#pragma once

#include <cstdint>

#include "multiplayer/lib/Rollback_Assert.h"

// The width of a "nibble" here: one byte.
constexpr int32_t BITVECTOR_NIBBLE_SIZE = 8;
// The most bits one BitVector_WriteBits or BitVector_ReadBits moves.
constexpr int32_t BITVECTOR_MAX_RUN = 24;

// The low count bits of value (count 1 to BITVECTOR_MAX_RUN), the lowest
// first; the stream's other bits keep their values.
inline void BitVector_WriteBits(uint8_t* vector, uint32_t value, int32_t count, int32_t* offset)
{
    const int32_t shift = *offset % 8;
    uint32_t mask = ((1u << count) - 1) << shift;
    uint32_t bits = (value << shift) & mask;
    for (uint8_t* byte = vector + *offset / 8; mask; ++byte, mask >>= 8, bits >>= 8)
        *byte = uint8_t((*byte & ~mask) | bits);
    *offset += count;
}

// count bits (1 to BITVECTOR_MAX_RUN), the first read the lowest; reads no
// byte past the last bit.
inline uint32_t BitVector_ReadBits(const uint8_t* vector, int32_t count, int32_t* offset)
{
    const int32_t shift = *offset % 8;
    const uint8_t* byte = vector + *offset / 8;
    uint32_t bits = uint32_t(*byte) >> shift;
    for (int32_t have = 8 - shift; have < count; have += 8)
        bits |= uint32_t(*++byte) << have;
    *offset += count;
    return bits & ((1u << count) - 1);
}

inline void BitVector_SetBit(uint8_t* vector, int32_t* offset)
{
    vector[*offset / 8] |= uint8_t(1 << (*offset % 8));
    ++*offset;
}

inline void BitVector_ClearBit(uint8_t* vector, int32_t* offset)
{
    vector[*offset / 8] &= uint8_t(~(1 << (*offset % 8)));
    ++*offset;
}

inline int32_t BitVector_ReadBit(const uint8_t* vector, int32_t* offset)
{
    const int32_t bit = (vector[*offset / 8] >> (*offset % 8)) & 1;
    ++*offset;
    return bit;
}

// Eight bits, the lowest first; the value must be below 256.
inline void BitVector_WriteNibble(uint8_t* vector, int32_t nibble, int32_t* offset)
{
    ROLLBACK_ASSERT(nibble < (1 << BITVECTOR_NIBBLE_SIZE));
    BitVector_WriteBits(vector, uint32_t(nibble), BITVECTOR_NIBBLE_SIZE, offset);
}

inline int32_t BitVector_ReadNibble(const uint8_t* vector, int32_t* offset)
{
    return int32_t(BitVector_ReadBits(vector, BITVECTOR_NIBBLE_SIZE, offset));
}
