/*
 * Reads the shader table of the game data: each non-zero offset in the chunk leads to a record,
 * which is decoded, put in the table and then given its Direct3D objects. Reads go through range
 * checks first, and a variable part is checked only once its length is known. Names and sources
 * are texts of the loaded file rather than copies, so records depend on that data staying in
 * memory. A shader whose objects cannot be made stays in the table with an error text.
 */
#include "Files/Shader/Shader_Load.h"

#include "Files/Code/Value/RValue.h"
#include "Files/Graphics_API/WinMetro/ShaderM.h"
#include "Files/Shader/Shader.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kLoadExtensionFlag = 0x80000000u;
// The fixed words are name, kind, six sources, two program offsets and the attribute count, 44
// bytes in all; the attribute names follow.
constexpr uint32_t kLoadFixedWords = 11;

// A range of the file the extension words name; null for offset 0 and for a
// range outside the file, which is never read.
const uint8_t* LoadExtensionRange(uint32_t offset, uint32_t size)
{
    // The sum is taken in 64 bits so that a large offset and size cannot wrap round to a small
    // value. A size of 0 tests the start alone.
    const bool inside = g_pWadData && uint64_t(offset) + size <= g_WadSize;
    return offset && inside ? g_pWadData + offset : nullptr;
}

// The block grows with its version, so each part is checked just before it is read. Version 0 has
// the single version word, version 1 adds four pairs of offset and size up to byte 36, and version
// 2 reaches byte 48. The pair for i = 3 lies at bytes 28 and 32.
void LoadReadExtension(const uint8_t* words, ShaderRecord* record)
{
    record->extensionVersion = GameData_ReadU32(words);
    if (record->extensionVersion == 0)
        return;
    GameData_Check(words, 4 * 9, "shader extension");
    for (int32_t i = 0; i < 4; ++i) {
        record->extensionSizes[i] = GameData_ReadU32(words + 8 + 8 * i);
        record->extensionPrograms[i] = LoadExtensionRange(GameData_ReadU32(words + 4 + 8 * i),
                                                          record->extensionSizes[i]);
    }
    if (record->extensionVersion < 2)
        return;
    GameData_Check(words, 4 * 12, "shader extension");
    record->extensionMore[0] = LoadExtensionRange(GameData_ReadU32(words + 36), 0);
    record->extensionMore[1] = LoadExtensionRange(GameData_ReadU32(words + 44), 0);
}

// The record goes into the table before its words are read, so that a
// corrupt file that ends the load leaves nothing behind.
ShaderRecord* LoadReadRecord(uint32_t offset)
{
    auto* record = static_cast<ShaderRecord*>(LX_ALLOC(sizeof(ShaderRecord), true));
    // The record is zeroed, but 0 is a valid index into g_D3DShaders, so "none" must be set before
    // anything can look at the record.
    record->d3dShader = -1;
    Shader_Append(record);
    const uint8_t* words = GameData_At(offset, 4 * kLoadFixedWords, "shader");
    const uint32_t attributeCount = GameData_ReadU32(words + 40);
    // The count comes from the file, so the range is checked again with it before the names are
    // read or space is allocated for them.
    GameData_Check(words, 4 * (uint64_t(kLoadFixedWords) + attributeCount), "shader attributes");
    record->name = GameData_String(GameData_ReadU32(words), "shader name");
    const uint32_t kind = GameData_ReadU32(words + 4);
    // The stored kind loses the extension bit; the local copy keeps it for the test further down.
    record->kind = kind & ~kLoadExtensionFlag;
    for (int32_t i = 0; i < 6; ++i)
        record->sources[i] = GameData_String(GameData_ReadU32(words + 8 + 4 * i), "shader source");
    record->programOffsets[0] = GameData_ReadU32(words + 32);
    record->programOffsets[1] = GameData_ReadU32(words + 36);
    record->attributeCount = int32_t(attributeCount);
    record->attributes = static_cast<const char**>(LX_ALLOC(sizeof(char*) * (uint64_t(attributeCount) + 1), true));
    for (uint32_t i = 0; i < attributeCount; ++i)
        record->attributes[i] = GameData_String(GameData_ReadU32(words + 44 + 4ull * i), "shader attribute");
    if (kind & kLoadExtensionFlag) {
        // The extension follows the attribute names directly: with 3 attributes it starts at byte
        // 44 + 12 = 56.
        const uint8_t* extension = words + 44 + 4ull * attributeCount;
        GameData_Check(extension, 4, "shader extension");
        LoadReadExtension(extension, record);
    }
    return record;
}

}  // namespace

bool Shader_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    Shader_FreeAll();
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "shader count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "shader offsets");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4ull * i);
        if (offset == 0)
            continue;
        ShaderRecord* record = LoadReadRecord(offset);
        // Shader_CreateObjects may leave a more exact error text of its own, which is kept; the
        // general one below is for a failure that gave no text.
        if (Shader_CreateObjects(record) || record->errorText)
            continue;
        g_pDebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                record->name ? record->name : "");
        record->errorText = String_Duplicate("Invalid shader");
        record->errorStage = SHADER_STAGE_VERTEX;
    }
    return true;
}
