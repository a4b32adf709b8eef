/*
 * Resolves a 64-bit value that is either a texture page index or the address of a texture page
 * entry. The page count separates the two: a larger value is taken as an address, and is read as
 * an entry only once it is among the known ones.
 */
#include <algorithm>
#include <cstdint>

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"

// True with page -1 means the value names no texture; false is kept for a known entry whose page
// does not exist.
bool GR_Texture_PageFromValue(int64_t value, int32_t* page)
{
    *page = -1;
    if (value >= 0 && value < g_TexturePageCount && GR_Texture_Exists(int32_t(value))) {
        *page = int32_t(value);
        return true;
    }
    if (value <= g_TexturePageCount)
        return true;
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(static_cast<uintptr_t>(value));
    if (!GR_TPE_IsKnown(entry))
        return true;
    if (!GR_Texture_Exists(GR_TPE_Page(entry)))
        return false;
    *page = GR_TPE_Page(entry);
    return true;
}

void GR_Texture_ValueUVs(int64_t value, double uvs[8])
{
    const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::copy(whole, whole + 8, uvs);
    if (value <= g_TexturePageCount)
        return;
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(static_cast<uintptr_t>(value));
    if (GR_TPE_IsKnown(entry))
        GR_TPE_UVs(entry, uvs);
}

// The first four are the crop's edges as fractions of the page: x 64 and crop_width 32 on a 256
// wide page give 0.25 and 0.375. Offsets stay unscaled.
void GR_TPE_UVs(const TexturePageEntry* entry, double uvs[8])
{
    const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::copy(whole, whole + 8, uvs);
    if (!entry)
        return;
    const D3DTexture* texture = GR_Texture_Get(GR_TPE_Page(entry));
    if (!texture)
        return;
    const auto width = float(texture->width);
    const auto height = float(texture->height);
    uvs[0] = double(float(entry->x) / width);
    uvs[1] = double(float(entry->y) / height);
    uvs[2] = double(float(entry->x + entry->crop_width) / width);
    uvs[3] = double(float(entry->y + entry->crop_height) / height);
    uvs[4] = entry->x_offset;
    uvs[5] = entry->y_offset;
    uvs[6] = double(entry->w) / double(entry->original_width);
    uvs[7] = double(entry->h) / double(entry->original_height);
}
