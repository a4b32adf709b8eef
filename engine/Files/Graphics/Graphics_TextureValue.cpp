/*
 * Turns a value that is either a page number or the address of a texture page entry into a page
 * number. Only a known entry whose texture does not exist answers false; other unusable values
 * answer true with page -1.
 */
#include <cstdint>

#include "Files/Graphics/Graphics_Texture.h"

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
    if (!GR_Texture_Exists(entry->texture))
        return false;
    *page = entry->texture;
    return true;
}
