// What the vector parser makes from the checked payload: the textures of
// gradient fills and bitmap items, and the run-length collision masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Sprite/Sprite_Vector.h"

// Bytes inside the payload; null when absent.
struct VectorBlock {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// The texture pages of every gradient fill and bitmap item. bitmapBlocks
// holds three blocks per item, in item order.
void VectorTextures_Make(int32_t version, const VectorBlock& shared, const std::vector<VectorBlock>& bitmapBlocks,
                         std::vector<VectorItem>* items);
// 256 x 1 for linear, 64 x 64 for radial; empty for other kinds.
std::vector<uint32_t> VectorTextures_GradientPixels(const VectorFillStyle& style, int32_t* width, int32_t* height);
// RGBA pixels of a bitmap item; empty when nothing can be made.
std::vector<uint8_t> VectorTextures_DecodeBitmap(int32_t format, int32_t width, int32_t height,
                                                 const VectorBlock& shared, const VectorBlock blocks[3],
                                                 int32_t* outWidth, int32_t* outHeight);

bool VectorMask_SizeAllowed(int32_t width, int32_t height);
// Masks of height rows of (width + 7) / 8 bytes; runs past a mask's end stop.
std::vector<std::vector<uint8_t>> VectorMask_Decode(const std::vector<VectorBlock>& runs, int32_t width,
                                                    int32_t height);
