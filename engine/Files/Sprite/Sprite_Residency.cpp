/*
 * Follows a sprite's frames to their texture pages and has the graphics layer prefetch or flush
 * each page's D3D texture. Frames that share a page repeat the request, since the loop does not
 * filter duplicates.
 */
#include "Files/Sprite/Sprite_Residency.h"

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Sprite/Sprite.h"

void Sprite_SetFramesResident(const CSprite& sprite, bool resident)
{
    // Pages not made yet hold nothing on the GPU to release.
    if (!resident && sprite.textures_pending)
        return;
    for (int32_t frame = 0; frame < sprite.num_subimages; ++frame)
        Sprite_SetPageResident(sprite.GetFramePage(frame), resident);
}

void Sprite_SetPageResident(int32_t page, bool resident)
{
    const TexturePage* record = GR_Texture_GetPage(page);
    // A missing record and a record without a texture both end as null here.
    D3DTexture* texture = record ? record->texture : nullptr;
    if (!texture)
        return;
    if (resident)
        GR_D3D_PrefetchTexture(texture);
    else
        GR_D3D_FlushTexture(texture);
}
