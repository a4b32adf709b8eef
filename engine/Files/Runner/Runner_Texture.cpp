// TXTR: a texture page from each texture record, then the texture page
// entries of TPAG and the texture groups point at the pages made.
#include <cstring>

#include "Files/Graphics/Graphics_Load.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Four words: flags, a value for the page, the image's size and its file offset.
constexpr uint32_t kRunnerTextureRecordSize = 16;
constexpr uint32_t kScaleDown = 0x1;
// Byte position of the 16-bit page index within a TPAG entry.
constexpr uint32_t kPageIndexAt = 20;

// Makes the page for one record and returns its id. A record offset of 0 gives -1, which keeps its
// place in the list so that the indexes of later textures do not shift.
int32_t CreatePage(uint32_t recordOffset)
{
    if (recordOffset == 0)
        return -1;
    const uint8_t* record = GameData_At(recordOffset, kRunnerTextureRecordSize, "texture record");
    const uint32_t flags = GameData_ReadU32(record);
    const uint32_t value = GameData_ReadU32(record + 4);
    const uint32_t imageSize = GameData_ReadU32(record + 8);
    // The image's whole extent is checked against the file before the decoder gets it.
    const uint8_t* image = GameData_At(GameData_ReadU32(record + 12), imageSize, "texture image");
    const int32_t pageId = GR_Texture_CreateFromImageScaled(image, imageSize, (flags & kScaleDown) != 0);
    // A value of 0 leaves the page as it was created.
    if (value != 0)
        GR_Texture_SetValue(pageId, value);
    return pageId;
}

// Each entry's page index names a texture record; it becomes that record's page id.
void MapTexturePageEntries(const int32_t* pageIds, int32_t count)
{
    const uint8_t* pages = g_TexturePageChunk;
    // The TPAG chunk has to be known before TXTR is loaded, or its entries keep their record
    // indexes.
    if (!pages)
        return;
    const uint32_t entryCount = GameData_ReadU32(pages);
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint8_t* entry = g_pWadData + GameData_ReadU32(pages + 4 + 4 * uint64_t(i));
        int16_t index;
        // Copied bytewise because an entry need not lie aligned in the file.
        memcpy(&index, entry + kPageIndexAt, 2);
        if (index < 0 || index >= count) {
            g_pErrorConsole->Output("what!!!!\n");
            continue;
        }
        // With page ids 5, 6 and 9, an entry holding index 2 now holds 9. The file image itself is
        // changed, so running this twice would take page ids for record indexes.
        const int16_t pageId = int16_t(pageIds[index]);
        memcpy(entry + kPageIndexAt, &pageId, 2);
    }
}

}  // namespace

bool Texture_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    // A count too large for a signed 32-bit number turns negative and is treated as no textures.
    const int32_t count = int32_t(GameData_ChunkU32(chunk, size, 0, "texture count"));
    const int32_t records = count < 1 ? 0 : count;
    GameData_CheckInChunk(chunk, size, chunk + 4, uint64_t(records), 4, "texture records");
    // Releases the list of an earlier load before it is replaced.
    MemoryManager_Free(g_Chunks.texturePageIds);
    g_Chunks.texturePageIds = records ? static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * uint64_t(records), false))
                                      : nullptr;
    g_Chunks.textureCount = records;
    for (int32_t i = 0; i < records; ++i)
        g_Chunks.texturePageIds[i] = CreatePage(GameData_ReadU32(chunk + 4 + 4 * uint64_t(i)));
    // Both mappings need the complete list, so they follow the loop that makes the pages.
    MapTexturePageEntries(g_Chunks.texturePageIds, records);
    TextureGroup_MapPages(g_Chunks.texturePageIds, records);
    return true;
}
