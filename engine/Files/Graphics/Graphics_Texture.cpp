#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Graphics_API/WinMetro/TexturesM.h"

int32_t GR_Texture_CreateFromData(int32_t, int32_t, const uint8_t*, int32_t)
{
    return -1;
}

void GR_Texture_ResetTable() {}

// The device's teardown relies on it: GPU objects must not outlive the device.
void GR_Texture_FlushAll(bool all)
{
    for (D3DTexture* texture = g_AllTextures; texture; texture = texture->next)
        if (all || !(texture->flags & TEXFLAG_KEEP))
            GR_D3D_ReleaseTextureObjects(texture);
}

void GR_Texture_DrawQuad(D3DTexture*, const float[4][2], float, float, float, float, const uint32_t[4]) {}

bool GR_BuiltinImage_Contains(const uint8_t*)
{
    return false;
}
