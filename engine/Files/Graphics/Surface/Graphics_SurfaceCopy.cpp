#include "Files/Graphics/Surface/Graphics_SurfaceCopy.h"

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

void Surface_CopyRect(int32_t dest, int32_t x, int32_t y, int32_t source, int32_t sourceX, int32_t sourceY,
                      int32_t width, int32_t height)
{
    if (!Surface_SetTarget(0, dest))
        return;
    g_RenderStateManager.PushState();
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    const D3DTexture* target = GR_Texture_Get(Surface_GetTexture(dest));
    GR_D3D_CopyTextureToTarget(target->width, target->height, x, y, GR_Texture_Get(Surface_GetTexture(source)), sourceX,
                               sourceY, width, height);
    g_RenderStateManager.PopState();
    Surface_ResetTarget();
}

uint32_t Surface_GetPixel(int32_t id, int32_t x, int32_t y)
{
    VertexBuilder_Flush();
    uint8_t* pixels = GR_D3D_ReadPixels(GR_Texture_Get(Surface_GetTexture(id)), x, y, 1, 1);
    if (!pixels)
        return 0;
    const uint32_t value = uint32_t(pixels[0]) | uint32_t(pixels[1]) << 8 | uint32_t(pixels[2]) << 16 |
        uint32_t(pixels[3]) << 24;
    MemoryManager_Free(pixels);
    return value;
}
