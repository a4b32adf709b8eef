// Copying pixels from a texture back to memory and writing pixels into one.
#pragma once

#include <cstdint>

struct D3DTexture;

// width x height RGBA pixels, top row first, in a block the caller frees
// (MemoryManager_Free); the part outside the texture stays 0. Null when the
// rectangle lies wholly outside, and when the memory or the device has no
// room for the read-back (the failure reported).
uint8_t* GR_D3D_ReadPixels(D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
uint8_t* GR_D3D_ReadTexturePixels(D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// From the screen texture, after flushing the batch.
uint8_t* GR_D3D_ReadScreenPixels(int32_t x, int32_t y, int32_t width, int32_t height);
// Red in the low byte; 0 when nothing could be read.
uint32_t GR_D3D_GetScreenPixel(int32_t x, int32_t y);
// A width x height block of RGBA pixels at (x, y), clipped to the texture.
void GR_D3D_WritePixels(const uint8_t* pixels, D3DTexture* texture, int32_t x, int32_t y, int32_t width,
                        int32_t height);
