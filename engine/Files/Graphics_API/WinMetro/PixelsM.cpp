/*
 * Copies rectangles of RGBA pixels from textures to memory and back. Reading and writing both
 * flush the vertex batch, clip the rectangle to the texture and have GR_D3D_PrepareTexture ready
 * it before the device is asked to copy. A read goes through a temporary staging texture that the
 * CPU can map, except for one-byte textures, which are expanded from their CPU pixels. The screen
 * and single-pixel readers are built on GR_D3D_ReadPixels.
 */
#include "Files/Graphics_API/WinMetro/PixelsM.h"

#include <algorithm>
#include <cstring>

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

using namespace host::d3d11;

namespace {

// Position and size in texture pixels. A width or height of 0 or less means that nothing is left.
struct Clip {
    int32_t x0, y0, width, height;
};

// The part of the rectangle inside the texture; empty when it lies outside.
Clip ClipToTexture(const D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // On a 64 wide texture, x = -3 with width 10 keeps 7 columns from 0, and x = 60 keeps 64 - 60
    // = 4. The sums are done in 64 bits so that a large x plus width cannot wrap.
    Clip clip;
    clip.x0 = std::max(x, 0);
    clip.y0 = std::max(y, 0);
    clip.width = int64_t(x) + width > texture->width ? texture->width - clip.x0 : width + std::min(x, 0);
    clip.height = int64_t(y) + height > texture->height ? texture->height - clip.y0 : height + std::min(y, 0);
    return clip;
}

// Negative sizes come from rectangles wholly outside: x = -20 with width 10 gives -10.
bool Clip_Empty(const Clip& clip)
{
    return clip.width <= 0 || clip.height <= 0;
}

// A one-byte texture's kept pixels as the RGBA it is sampled as: white with
// the byte as alpha. Its pixels are written on the CPU before every upload.
uint8_t* ReadAlphaPixels(const D3DTexture* texture, const Clip& clip, int32_t x, int32_t y, int32_t width,
                         int32_t height)
{
    const size_t rowBytes = size_t(width) * 4;
    auto* pixels = static_cast<uint8_t*>(LX_ALLOC(rowBytes * size_t(height), true));
    if (!pixels)
        return nullptr;
    // Columns and rows of the result that lie before the texture's edge: x = -3 leaves the first 3
    // columns untouched.
    const int32_t left = -std::min(x, 0);
    const int32_t top = -std::min(y, 0);
    for (int32_t row = 0; row < clip.height; ++row) {
        const uint8_t* from = texture->pixels + size_t(clip.y0 + row) * size_t(texture->width) + size_t(clip.x0);
        auto* to = reinterpret_cast<uint32_t*>(pixels + size_t(row + top) * rowBytes) + left;
        // A byte of 0x80 becomes 0x80FFFFFF, which little-endian memory holds as FF FF FF 80:
        // white with alpha 0x80.
        for (int32_t column = 0; column < clip.width; ++column)
            to[column] = 0x00FFFFFFu | (uint32_t(from[column]) << 24);
    }
    return pixels;
}

}  // namespace

uint8_t* GR_D3D_ReadPixels(D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Queued vertices may still have to be drawn into this texture, so they go out before it is
    // read.
    VertexBuilder_Flush();
    if (!texture || !GR_D3D_HasDevice() || width <= 0 || height <= 0)
        return nullptr;
    const Clip clip = ClipToTexture(texture, x, y, width, height);
    if (Clip_Empty(clip))
        return nullptr;
    // These textures are read from their CPU pixels, without the device copy below.
    if (texture->format == TEXFMT_A8)
        return texture->pixels ? ReadAlphaPixels(texture, clip, x, y, width, height) : nullptr;
    // The block the pixels go to comes first: without memory for it nothing
    // else is made, and a failure report that leaves by an exception leaves
    // nothing of the device's behind.
    const size_t rowBytes = size_t(width) * 4;
    auto* pixels = static_cast<uint8_t*>(LX_ALLOC(rowBytes * size_t(height), true));
    if (!pixels)
        return nullptr;
    // The staging texture has the size asked for, not the clipped size. The kept part is copied to
    // its top left corner and moved into place when the rows are copied out.
    D3D11_TEXTURE2D_DESC desc = {uint32_t(width),
                                 uint32_t(height),
                                 1,
                                 1,
                                 DXGI_FORMAT_R8G8B8A8_UNORM,
                                 {1, 0},
                                 D3D11_USAGE_STAGING,
                                 0,
                                 D3D11_CPU_ACCESS_READ,
                                 0};
    ID3D11Texture2D* staging = nullptr;
    GR_D3D_CHECK(g_D3D.device->CreateTexture2D(&desc, nullptr, &staging), "GR_D3D_Device->CreateTexture2D");
    GR_D3D_PrepareTexture(texture, true, TEXMIP_ANY);
    D3D11_MAPPED_SUBRESOURCE mapped;
    // Stays a failure when there is no staging texture or no source, so the cleanup below covers
    // those cases as well as a failed Map.
    HRESULT result = E_FAIL;
    if (staging && texture->objects && texture->objects->texture) {
        // Right and bottom are exclusive: columns 60 to 63 are given as 60 and 64.
        const D3D11_BOX box = {uint32_t(clip.x0),
                               uint32_t(clip.y0),
                               0,
                               uint32_t(clip.x0 + clip.width),
                               uint32_t(clip.y0 + clip.height),
                               1};
        g_D3D.context->CopySubresourceRegion(staging, 0, 0, 0, 0, texture->objects->texture, 0, &box);
        result = g_D3D.context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
        GR_D3D_CHECK(result, "GR_D3D_Context->Map");
    }
    if (FAILED(result)) {
        if (staging)
            staging->Release();
        MemoryManager_Free(pixels);
        return nullptr;
    }
    // In bytes here, unlike in ReadAlphaPixels, where it counts whole pixels.
    const size_t left = size_t(-std::min(x, 0)) * 4;
    const int32_t top = -std::min(y, 0);
    // Copied row by row because the driver may pad rows, so RowPitch can be larger than the kept
    // width times 4.
    for (int32_t row = 0; row < clip.height; ++row)
        memcpy(pixels + size_t(row + top) * rowBytes + left,
               static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch, size_t(clip.width) * 4);
    g_D3D.context->Unmap(staging, 0);
    staging->Release();
    return pixels;
}

uint8_t* GR_D3D_ReadTexturePixels(D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    return GR_D3D_ReadPixels(texture, x, y, width, height);
}

uint8_t* GR_D3D_ReadScreenPixels(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Flushed before g_ScreenTexture is read for the call below.
    VertexBuilder_Flush();
    return GR_D3D_ReadPixels(g_ScreenTexture, x, y, width, height);
}

// Reads a 1 x 1 block and frees it. A result of 0 can also be a real pixel that is black with
// alpha 0.
uint32_t GR_D3D_GetScreenPixel(int32_t x, int32_t y)
{
    uint8_t* pixels = GR_D3D_ReadScreenPixels(x, y, 1, 1);
    if (!pixels)
        return 0;
    uint32_t pixel;
    memcpy(&pixel, pixels, 4);
    MemoryManager_Free(pixels);
    return pixel;
}

void GR_D3D_WritePixels(const uint8_t* pixels, D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    VertexBuilder_Flush();
    // RGBA pixels have no place in a one-byte texture.
    if (!pixels || !texture || texture->format == TEXFMT_A8 || !GR_D3D_HasDevice() || width <= 0 || height <= 0)
        return;
    const Clip clip = ClipToTexture(texture, x, y, width, height);
    if (Clip_Empty(clip))
        return;
    GR_D3D_PrepareTexture(texture, true, TEXMIP_ANY);
    if (!texture->objects || !texture->objects->texture)
        return;
    ID3D11Texture2D* destination = texture->objects->texture;
    const uint32_t pitch = uint32_t(width) * 4;
    // Nothing was clipped, so one upload takes the whole block.
    if (x >= 0 && y >= 0 && clip.width == width && clip.height == height) {
        const D3D11_BOX box = {uint32_t(x), uint32_t(y), 0, uint32_t(x + width), uint32_t(y + height), 1};
        g_D3D.context->UpdateSubresource(destination, 0, &box, pixels, pitch, 0);
        return;
    }
    // Skips the clipped part of the source: x = -3 and y = -1 start at row 1, 12 bytes in.
    const size_t left = size_t(-std::min(x, 0)) * 4;
    const int32_t top = -std::min(y, 0);
    for (int32_t row = 0; row < clip.height; ++row) {
        const uint32_t destinationRow = uint32_t(clip.y0 + row);
        const D3D11_BOX box = {
            uint32_t(clip.x0), destinationRow, 0, uint32_t(clip.x0 + clip.width), destinationRow + 1, 1};
        // The source pointer steps by the full unclipped row, while the box covers just the kept
        // columns of one row.
        g_D3D.context->UpdateSubresource(destination, 0, &box, pixels + size_t(row + top) * pitch + left, pitch, 0);
    }
}
