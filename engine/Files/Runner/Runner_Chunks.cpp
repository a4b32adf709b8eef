// The chunks the loader reads in place: global initialisers, game-end code,
// features, texture page entries, the scripts' records and old bytecode.
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kTexturePageEntrySize = 22;

// A signed count followed by that many words, all inside the chunk.
int32_t CountedWords(const uint8_t* chunk, uint32_t size, const char* what)
{
    const int32_t count = int32_t(GameData_ChunkU32(chunk, size, 0, what));
    if (count < 0)
        GameData_Fail("%s: negative count %d", what, count);
    // The list starts behind the count word, so a count of 3 needs 12 bytes from offset 4. The
    // count is known to be non-negative here, so widening it cannot turn it into a huge value.
    GameData_CheckInChunk(chunk, size, chunk + 4, uint64_t(count), 4, what);
    return count;
}

void CheckCodeIndexes(const uint8_t* indexes, int32_t count, const char* what)
{
    // Without a link record there is no compiled function table to hold the indexes against, so
    // the list is accepted as it stands.
    if (!g_pGameLink)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = GameData_ReadS32(indexes + 4 * i);
        if (index < 0 || index >= Code_Count())
            GameData_Fail("%s: code index %d outside the %d compiled functions", what, index, Code_Count());
    }
}

// A copy of a list of code indexes; each selects a row of the compiled game's
// function table. The count.
int32_t ReadCodeIndexes(const uint8_t* chunk, uint32_t size, int32_t** indexes, const char* what)
{
    const int32_t count = CountedWords(chunk, size, what);
    CheckCodeIndexes(chunk + 4, count, what);
    // The count and indexes are checked before the previous list goes. The extra element in the
    // allocation below keeps the request above zero bytes for an empty list.
    MemoryManager_Free(*indexes);
    *indexes = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(count) + 1), false));
    memcpy(*indexes, chunk + 4, sizeof(int32_t) * size_t(count));
    return count;
}

// Bytes of operand that follow an instruction word, chosen by the four bits 16 to 19. A word with
// 5 there is followed by 4 bytes, one with 0 or 3 by 8, and one with 7 or more by none.
uint32_t ExtraArgumentSize(uint32_t word)
{
    switch ((word >> 16) & 0xF) {
    case 0:
    case 3:
        return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        return 4;
    default:
        return 0;
    }
}

// Maps the five-bit opcode of the old format. 1 to 16 become 5 to 20, the six values 17 to 22
// share 0x15, 23 to 30 become 22 to 29, and 0 and 31 stay as they are.
uint32_t NewOpcode(uint32_t oldOpcode)
{
    if (oldOpcode == 0)
        return 0x00;
    if (oldOpcode <= 16)
        return oldOpcode + 4;
    if (oldOpcode <= 22)
        return 0x15;
    if (oldOpcode <= 30)
        return oldOpcode - 1;
    return 0x1F;
}

// Rewrites one entry's instructions in place; their lengths do not change, so offsets into the
// code stay valid. It must run once per loaded image: a second pass would turn an opcode 1, by
// then 5, into 9.
void ConvertEntry(uint32_t entryOffset)
{
    const uint8_t* entry = GameData_At(entryOffset, 8, "code entry");
    const int32_t length = GameData_ReadS32(entry + 4);
    if (length <= 0)
        return;
    uint8_t* code = GameData_At(entryOffset + 8, uint32_t(length), "bytecode");
    for (uint32_t at = 0; at < uint32_t(length);) {
        // Fewer than four bytes left cannot hold an instruction word.
        if (at + 4 > uint32_t(length))
            GameData_Fail("an instruction runs past the end of its code entry");
        const uint32_t word = GameData_ReadU32(code + at);
        const uint32_t top = word >> 24;
        const uint32_t opcode = NewOpcode(top & 0x1F);
        // The mask clears bits 24 to 28 alone; the three bits above them and the low 24 bits carry
        // over.
        uint32_t converted = (opcode << 24) | (word & 0xE0FFFFFFu);
        // The shared opcode no longer tells the old ones apart, so the difference moves into bits
        // 8 to 15: a top byte of 0x13 leaves 3 there.
        if (opcode == 0x15)
            converted = (converted & ~0xFF00u) | (((top - 16) & 0xFF) << 8);
        GameData_WriteU32(code + at, converted);
        // Operands are stepped over so that their bytes are not converted as instructions. Bit 30
        // of the word says whether there are any.
        at += 4 + ((top & 0x40) ? ExtraArgumentSize(word) : 0);
    }
}

}  // namespace

void GlobalInit_LoadChunk(uint8_t* chunk, uint32_t size)
{
    g_Chunks.globalInitCount = ReadCodeIndexes(chunk, size, &g_Chunks.globalInit, "global initialisers");
}

void GameEnd_LoadChunk(uint8_t* chunk, uint32_t size)
{
    g_Chunks.gameEndCount = ReadCodeIndexes(chunk, size, &g_Chunks.gameEnd, "game-end code");
}

void Feature_LoadChunk(uint8_t* chunk, uint32_t size)
{
    const int32_t count = CountedWords(chunk, size, "features");
    MemoryManager_Free(g_Chunks.features);
    g_Chunks.features = static_cast<const char**>(LX_ALLOC(sizeof(char*) * (uint64_t(count) + 1), true));
    g_Chunks.featureCount = count;
    for (int32_t i = 0; i < count; ++i)
        g_Chunks.features[i] = GameData_String(GameData_ReadU32(chunk + 4 + 4 * i), "feature name");
}

void TexturePage_LoadChunk(uint8_t* chunk, uint32_t size)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "texture page count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "texture page entries");
    // Called for the check alone: every entry must have its full 22 bytes inside the file before
    // the chunk is handed over below.
    for (uint32_t i = 0; i < count; ++i)
        GameData_At(GameData_ReadU32(chunk + 4 + 4 * uint64_t(i)), kTexturePageEntrySize, "texture page entry");
    GR_TPE_SetChunk(chunk);
}

void Code_ConvertOldBytecode(uint8_t* chunk, uint32_t size)
{
    // Depends on the header having been read before the code chunk is dispatched.
    if (g_GameHeader.newCodeFormat)
        return;
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "code entry count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "code entries");
    for (uint32_t i = 0; i < count; ++i)
        ConvertEntry(GameData_ReadU32(chunk + 4 + 4 * uint64_t(i)));
}

void Script_CheckChunk(const uint8_t* chunk, uint32_t size)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "script count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "scripts");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        // A zero offset marks an empty slot in the list and has no record to check.
        if (offset == 0)
            continue;
        const uint8_t* record = GameData_At(offset, 8, "script record");
        GameData_String(GameData_ReadU32(record), "script name");
    }
}
