// Surface pixels into and out of a buffer, four bytes (RGBA) a pixel.
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Platform/MemoryManager.h"

namespace {

D3DTexture* SurfaceTexture(const Surface* surface)
{
    return surface && surface->page >= 0 ? GR_Texture_Get(surface->page) : nullptr;
}

}  // namespace

void IBuffer::GetSurface(int32_t surfaceId)
{
    const Surface* surface = Surface_Get(surfaceId);
    D3DTexture* texture = SurfaceTexture(surface);
    if (!texture)
        return;
    uint8_t* pixels = GR_D3D_ReadPixels(texture, 0, 0, surface->width, surface->height);
    if (!pixels)
        return;
    const int32_t rowBytes = surface->width * 4;
    for (int32_t row = 0; row < surface->height; ++row) {
        if (WriteArray(BUFFER_U8, pixels + int64_t(row) * rowBytes, rowBytes) != BUFFER_OK)
            break;
    }
    MemoryManager_Free(pixels);
}

void IBuffer::SetSurface(int32_t surfaceId, int32_t offset)
{
    const Surface* surface = Surface_Get(surfaceId);
    D3DTexture* texture = SurfaceTexture(surface);
    if (!texture || offset < 0)
        return;
    if (int64_t(offset) + int64_t(surface->width) * surface->height * 4 > size)
        return;
    GR_D3D_WritePixels(data + offset, texture, 0, 0, surface->width, surface->height);
}
