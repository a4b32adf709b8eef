/*
 * Lets buffers measure, read and write surfaces by number, through a table of functions handed
 * over once. The three functions written here first find the surface and its texture through one
 * shared helper, so a surface without a texture has no size, reads as null and ignores writes.
 */
#include "Files/Graphics/Surface/Graphics_SurfaceBuffer.h"

#include "Files/Buffer/Buffer_SurfaceServices.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"

namespace {

// A surface whose texture exists, or null.
const Surface* TexturedSurface(int32_t id, D3DTexture** texture)
{
    // Page -1, set while a surface is re-made, counts as no texture.
    const Surface* surface = Surface_Get(id);
    *texture = surface && surface->page >= 0 ? GR_Texture_Get(surface->page) : nullptr;
    return *texture ? surface : nullptr;
}

bool Size(int32_t id, int32_t* width, int32_t* height)
{
    D3DTexture* texture;
    const Surface* surface = TexturedSurface(id, &texture);
    if (!surface)
        return false;
    *width = surface->width;
    *height = surface->height;
    return true;
}

uint8_t* ReadPixels(int32_t id)
{
    D3DTexture* texture;
    const Surface* surface = TexturedSurface(id, &texture);
    // The block of pixels passes to the caller.
    return surface ? GR_D3D_ReadPixels(texture, 0, 0, surface->width, surface->height) : nullptr;
}

void WritePixels(int32_t id, const uint8_t* pixels)
{
    D3DTexture* texture;
    if (const Surface* surface = TexturedSurface(id, &texture))
        GR_D3D_WritePixels(pixels, texture, 0, 0, surface->width, surface->height);
}

}  // namespace

void Graphics_InstallBufferServices()
{
    // Filled by position: the order must match the struct's members.
    g_BufferSurfaceServices = {Surface_Exists, Size, ReadPixels, WritePixels};
}
