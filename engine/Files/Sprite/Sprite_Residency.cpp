#include "Files/Sprite/Sprite_Residency.h"

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Sprite/Sprite.h"

void Sprite_SetFramesResident(const CSprite& sprite, bool resident)
{
    // Pages not made yet hold nothing on the GPU to release.
    if (!resident && sprite.textures_pending)
        return;
    for (int32_t frame = 0; frame < sprite.num_subimages; ++frame) {
        const TexturePage* page = GR_Texture_GetPage(sprite.GetFramePage(frame));
        D3DTexture* texture = page ? page->texture : nullptr;
        if (!texture)
            continue;
        if (resident)
            GR_D3D_PrefetchTexture(texture);
        else
            GR_D3D_FlushTexture(texture);
    }
}
