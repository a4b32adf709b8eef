/*
 * Writes the options in one of two layouts chosen by the description. The old layout spreads the
 * flags over separate words, while the new one stores them as a single 64-bit value; both end with
 * the same list of constants.
 */
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// The word of each setting bit in the old layout; 0 for bits it does not carry.
constexpr uint32_t kOldBitAt[24] = {0,  4,  8,  12, 16, 24,  28,  0, 52,  60,  64,  68,
                                    72, 76, 80, 88, 92, 108, 116, 0, 124, 128, 132, 136};

// Shared by both layouts, as a count and then pairs of strings in the given order.
void Constants(ChunkBody& body, const OptionsDesc& d)
{
    body.U32(uint32_t(d.constants.size()));
    for (const auto& [name, value] : d.constants)
        body.Str(name).Str(value);
}

// Every setting is a word of its own; a non-zero word means on.
ChunkBody OldLayout(const OptionsDesc& d)
{
    ChunkBody body;
    // Walks 35 word positions, 0 to 136, so each field lands at its fixed offset. Positions
    // without a bit or value are written as zero.
    for (uint32_t at = 0; at < 140; at += 4) {
        if (at == 104) {
            body.OptStr(d.storedString ? &*d.storedString : nullptr);
            continue;
        }
        uint32_t word = 0;
        // Bit 8, for example, sets the word at 52. Bits 7 and 19 have a 0 in the table, and the
        // extra test keeps them from overwriting word 0, which belongs to bit 0.
        for (uint32_t bit = 0; bit < 24; ++bit) {
            if (kOldBitAt[bit] == at && (bit == 0 || at != 0))
                word = uint32_t(d.flags >> bit) & 1;
        }
        // None of these offsets is in the bit table, so a value never displaces a setting.
        if (at == 20)
            word = uint32_t(d.firstValue);
        else if (at == 32)
            word = d.windowColour;
        else if (at == 56)
            word = uint32_t(d.secondValue);
        else if (at == 84)
            word = uint32_t(d.thirdValue);
        else if (at == 112)
            word = d.fourthValue;
        body.U32(word);
    }
    Constants(body, d);
    return body;
}

}  // namespace

ChunkBody BuildOptions(const OptionsDesc& d)
{
    if (!d.newLayout)
        return OldLayout(d);
    ChunkBody body;
    // The old layout starts with 0 or 1, the word of bit 0, so this first word tells the two
    // apart.
    body.S32(int32_t(0x80000000)).S32(d.layoutVersion).U64(d.flags);
    body.S32(d.firstValue).U32(d.windowColour).Zeros(12);
    body.S32(d.secondValue).S32(d.thirdValue).Zeros(8);
    body.OptStr(d.storedString ? &*d.storedString : nullptr);
    body.U32(d.fourthValue);
    Constants(body, d);
    return body;
}

}  // namespace lxdata
