// The OPTN chunk in both layouts and the option defaults.
#include "Files/Option/Option_Chunk.h"

#include <cstdlib>
#include <cstring>

#include "Files/Graphics/Graphics_Load.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/Options.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

namespace {

// Reads the OPTN chunk into g_Options, g_SleepMargin and the draw colour. The sign of the chunk's
// first word picks one of two layouts; either loader checks the size, takes flags and values from
// its own offsets, replaces the stored string and ends in ReadConstants. g_Options owns the string
// and the constant arrays, so the old ones are freed before new ones go in. Option_SetDefaults
// belongs before a load, since it drops the constants and overwrites the values read.
constexpr uint32_t Bits(int first, int last)
{
    // Both ends are included: Bits(10, 14) is 0x8000 - 0x400 = 0x7C00. The 64-bit terms are needed
    // for last = 31, where 2 << 31 does not fit in 32 bits.
    return uint32_t((uint64_t(2) << last) - (uint64_t(1) << first));
}

// Settings Option_SetDefaults leaves alone: they keep the previous game's values.
constexpr uint32_t kNotReset = OPTION_AUDIO_GROUPS | (1u << 23) | Bits(24, 25) | Bits(27, 29);
constexpr uint32_t kOnByDefault = OPTION_SHOW_CURSOR | OPTION_ALT_ENTER_FULLSCREEN | Bits(10, 14) | (1u << 16) |
    (1u << 18);
// The new layout masks these bits out of the chunk's word and keeps their current values.
constexpr uint32_t kNotRead = (1u << 7) | (1u << 19) | (1u << 26) | Bits(30, 31);
constexpr int32_t kNewLayoutVersion = 2;
constexpr uint32_t kNewConstantsAt = 60;
constexpr uint32_t kOldConstantsAt = 140;

// constantCount bounds the loop, so it must equal the number of filled slots. It is zeroed with
// the pointers, so that a repeated call finds no entries to free.
void FreeConstants()
{
    OptionSettings& o = g_Options;
    for (int32_t i = 0; i < o.constantCount; ++i) {
        MemoryManager_Free(o.constantNames[i]);
        MemoryManager_Free(o.constantValues[i]);
    }
    MemoryManager_Free(o.constantNames);
    MemoryManager_Free(o.constantValues);
    o.constantNames = nullptr;
    o.constantValues = nullptr;
    o.constantCount = 0;
}

void OptionChunk_SetBit(uint32_t bit, bool on)
{
    g_Options.flags = on ? g_Options.flags | bit : g_Options.flags & ~bit;
}

void StoreString(uint32_t offset)
{
    MemoryManager_Free(g_Options.storedString);
    const char* text = GameData_String(offset, "stored string");
    g_Options.storedString = text ? MemAlloc_StrDup(text) : nullptr;
}

// The two "@@" names are settings and take no slot: five pairs that include both leave
// constantCount at 3. The arrays must already have room for the rest.
void ReadConstant(const char* name, const char* value)
{
    OptionSettings& o = g_Options;
    if (strcmp(name, "@@SleepMargin") == 0) {
        g_SleepMargin = int32_t(strtol(value, nullptr, 10));
        return;
    }
    if (strcmp(name, "@@DrawColour") == 0) {
        // Base 0 lets the text choose its radix: "255" and "0xFF" give the same colour.
        o.resetDrawColour = uint32_t(strtoul(value, nullptr, 0));
        Draw_SetColour(o.resetDrawColour);
        return;
    }
    const int32_t i = o.constantCount++;
    o.constantNames[i] = MemAlloc_StrDup(name);
    o.constantValues[i] = MemAlloc_StrDup(value);
    // The version constants are parsed in addition to being stored, so they stay in the list.
    if (strcmp(name, "VersionMajor") == 0)
        o.versionMajor = int32_t(strtol(value, nullptr, 10));
    else if (strcmp(name, "VersionMinor") == 0)
        o.versionMinor = int32_t(strtol(value, nullptr, 10));
}

// The (name, value) pairs that follow the count word at countAt.
void ReadConstants(const uint8_t* chunk, uint32_t size, uint32_t countAt)
{
    const int32_t count = GameData_ReadS32(chunk + countAt);
    if (count < 0)
        GameData_Fail("negative constant count %d", count);
    const uint8_t* pairs = chunk + countAt + 4;
    GameData_CheckInChunk(chunk, size, pairs, uint64_t(count), 8, "constants");
    FreeConstants();
    // The extra slot keeps the request above zero bytes when the count is 0.
    g_Options.constantNames = static_cast<char**>(LX_ALLOC(sizeof(char*) * (uint64_t(count) + 1), true));
    g_Options.constantValues = static_cast<char**>(LX_ALLOC(sizeof(char*) * (uint64_t(count) + 1), true));
    for (int32_t i = 0; i < count; ++i) {
        // Each pair is two 32-bit string offsets: pair 2 has its name at byte 16 and its value at
        // byte 20.
        const char* name = GameData_String(GameData_ReadU32(pairs + 8 * i), "constant name");
        const char* value = GameData_String(GameData_ReadU32(pairs + 8 * i + 4), "constant value");
        ReadConstant(name ? name : "", value ? value : "");
    }
}

bool OptionChunk_LoadNewLayout(const uint8_t* chunk, uint32_t size)
{
    if (size < kNewConstantsAt + 4)
        GameData_Fail("the options need %u bytes, the chunk has %u", kNewConstantsAt + 4, size);
    // Tested before anything is stored, so a refused chunk leaves the settings as they were.
    if (GameData_ReadS32(chunk + 4) != kNewLayoutVersion)
        return false;
    OptionSettings& o = g_Options;
    uint32_t flags = GameData_ReadU32(chunk + 8) & ~kNotRead;
    if (g_CommandLine.inAWindow)
        flags &= ~OPTION_FULLSCREEN;
    o.flags = (o.flags & kNotRead) | flags;
    o.firstValue = GameData_ReadS32(chunk + 16);
    o.windowColour = GameData_ReadU32(chunk + 20);
    o.secondValue = GameData_ReadS32(chunk + 36);
    o.thirdValue = GameData_ReadS32(chunk + 40);
    StoreString(GameData_ReadU32(chunk + 52));
    o.fourthValue = GameData_ReadU32(chunk + 56) != 0;
    ReadConstants(chunk, size, kNewConstantsAt);
    return true;
}

void OptionChunk_LoadOldLayout(const uint8_t* chunk, uint32_t size)
{
    if (size < kOldConstantsAt + 4)
        GameData_Fail("the options need %u bytes, the chunk has %u", kOldConstantsAt + 4, size);
    // Offset of the word of each setting bit; 0 marks a bit the old layout does not carry.
    static const uint32_t kBitAt[24] = {0,  4,  8,  12, 16, 24,  28,  0, 52,  60,  64,  68,
                                        72, 76, 80, 88, 92, 108, 116, 0, 124, 128, 132, 136};
    auto on = [chunk](uint32_t at) { return GameData_ReadU32(chunk + at) != 0; };
    for (int bit = 0; bit < 24; ++bit) {
        // Bit 0 really has its word at offset 0, so the zero marker must not skip it.
        if ((bit != 0 && kBitAt[bit] == 0) || (bit == 23 && g_GameHeader.formatVersion < 5))
            continue;
        // Bit 0 keeps its current value here, whereas the new layout clears the fullscreen flag.
        if (bit == 0 && g_CommandLine.inAWindow)
            continue;
        OptionChunk_SetBit(1u << bit, on(kBitAt[bit]));
    }
    OptionChunk_SetBit(Bits(24, 25), false);
    OptionSettings& o = g_Options;
    o.firstValue = GameData_ReadS32(chunk + 20);
    o.windowColour = GameData_ReadU32(chunk + 32);
    o.secondValue = GameData_ReadS32(chunk + 56);
    o.thirdValue = GameData_ReadS32(chunk + 84);
    StoreString(GameData_ReadU32(chunk + 104));
    o.fourthValue = on(112);
    ReadConstants(chunk, size, kOldConstantsAt);
}

}  // namespace

void Option_SetDefaults()
{
    OptionSettings& o = g_Options;
    o.flags = (o.flags & kNotReset) | kOnByDefault;
    o.firstValue = 100;
    o.windowColour = 0xFFFFFF;
    o.resetDrawColour = 0xFFFFFF;
    o.secondValue = 0;
    o.thirdValue = 0;
    o.fourthValue = true;
    g_ShowErrors = true;
    FreeConstants();
}

bool Option_LoadChunk(const uint8_t* chunk, uint32_t size)
{
    if (size < 4)
        GameData_Fail("the options need at least 4 bytes, the chunk has %u", size);
    // An old chunk starts with the word for bit 0, so a negative number there marks the new
    // layout.
    if (GameData_ReadS32(chunk) < 0)
        return OptionChunk_LoadNewLayout(chunk, size);
    OptionChunk_LoadOldLayout(chunk, size);
    return true;
}

void Option_Free()
{
    FreeConstants();
    MemoryManager_Free(g_Options.storedString);
    g_Options.storedString = nullptr;
}
