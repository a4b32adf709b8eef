/*
 * Fills and empties a background, whose image comes from a texture page entry of the game data or
 * from a bitmap of its own. For a bitmap, CreateTexture has to run before MakeOwnEntry, which
 * builds the entry over that texture. Clear frees what is owned and resets the rest;
 * LoadFromRecord and the destructor both rely on it.
 */
#include "Files/Background/Background.h"

#include <cstring>

#include "Files/Graphics/Image/Bitmap32.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Lumbrix/GameData.h"

CBackground::~CBackground()
{
    Clear();
}

void CBackground::LoadFromRecord(const uint8_t* record, TexturePageEntry* pageEntry)
{
    Clear();
    entry = pageEntry;
    if (entry) {
        width = entry->original_width;
        height = entry->original_height;
    }
    transparent = GameData_ReadU32(record + 4) != 0;
    smooth = GameData_ReadU32(record + 8) != 0;
    preload = GameData_ReadU32(record + 12) != 0;
}

void CBackground::SetTileSet(const TileSetLayout& layout)
{
    tiles = layout;
}

void CBackground::CreateTexture()
{
    FreeTexture();
    textureId = GR_Texture_CreateFromBitmap32(bitmap);
    if (preload && textureId != -1)
        GR_Texture_Preload(textureId);
}

void CBackground::MakeOwnEntry()
{
    // An entry of the game data is kept as it is; only an owned one is replaced.
    if ((entry && !ownsEntry) || !bitmap)
        return;
    if (ownsEntry)
        GR_TPE_FreeWholePage(entry);
    entry = GR_TPE_NewWholePage(textureId, int16_t(bitmap->GetWidth()), int16_t(bitmap->GetHeight()));
    ownsEntry = entry != nullptr;
}

void CBackground::FreeTexture()
{
    if (textureId != -1)
        GR_Texture_Free(textureId);
    textureId = -1;
}

void CBackground::Clear()
{
    delete bitmap;
    bitmap = nullptr;
    width = height = 0;
    transparent = smooth = preload = false;
    if (ownsEntry)
        GR_TPE_FreeWholePage(entry);
    ownsEntry = false;
    FreeTexture();
    entry = nullptr;
    tiles = TileSetLayout{};
}

intptr_t CBackground::GetTexture() const
{
    return entry ? reinterpret_cast<intptr_t>(entry) : intptr_t(textureId);
}

uint32_t CBackground::GetTileFrame(int32_t tile, int32_t frame) const
{
    // With 4 frames per tile, tile 3 and frame 2 give word 14, at byte 56. memcpy is used because
    // the table may be unaligned.
    uint32_t word;
    memcpy(&word, tiles.frameTable + 4 * (int64_t(tile) * tiles.framesPerTile + frame), 4);
    return word;
}
