/*
 * Reads and writes single bits and 8-bit runs in a byte array, lowest bit first, at an offset the
 * caller owns and each call moves on. No bounds are checked, so the array must reach to the last
 * bit touched.
 */
#include "multiplayer/lib/BitVector.h"

#include "multiplayer/lib/Rollback_Assert.h"

void BitVector_SetBit(uint8_t* vector, int32_t* offset)
{
    vector[*offset / 8] |= uint8_t(1 << (*offset % 8));
    ++*offset;
}

void BitVector_ClearBit(uint8_t* vector, int32_t* offset)
{
    vector[*offset / 8] &= uint8_t(~(1 << (*offset % 8)));
    ++*offset;
}

int32_t BitVector_ReadBit(const uint8_t* vector, int32_t* offset)
{
    const int32_t bit = (vector[*offset / 8] >> (*offset % 8)) & 1;
    ++*offset;
    return bit;
}

// The nibble's bits go to the stream's bits at the offset, the lowest first:
// one byte, or the end of one and the start of the next.
void BitVector_WriteNibble(uint8_t* vector, int32_t nibble, int32_t* offset)
{
    ROLLBACK_ASSERT(nibble < (1 << BITVECTOR_NIBBLE_SIZE));
    static_assert(BITVECTOR_NIBBLE_SIZE == 8, "a nibble fills one byte");
    const int32_t byte = *offset / 8;
    const int32_t shift = *offset % 8;
    const uint32_t bits = uint32_t(nibble) << shift;
    const uint32_t mask = 0xFFu << shift;
    vector[byte] = uint8_t((vector[byte] & ~mask) | bits);
    // At offset 12 the shift is 4: the low four bits fill the top of byte 1 and the high four the
    // bottom of byte 2. With no shift the next byte is left alone, as it may lie past the end.
    if (shift)
        vector[byte + 1] = uint8_t((vector[byte + 1] & ~(mask >> 8)) | (bits >> 8));
    *offset += BITVECTOR_NIBBLE_SIZE;
}

int32_t BitVector_ReadNibble(const uint8_t* vector, int32_t* offset)
{
    const int32_t byte = *offset / 8;
    const int32_t shift = *offset % 8;
    uint32_t bits = uint32_t(vector[byte]) >> shift;
    if (shift)
        bits |= uint32_t(vector[byte + 1]) << (8 - shift);
    *offset += BITVECTOR_NIBBLE_SIZE;
    return int32_t(bits & 0xFF);
}
