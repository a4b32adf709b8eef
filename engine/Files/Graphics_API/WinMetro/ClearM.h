// Passes over whole render targets: clearing the current targets, and
// drawing one texture region 1:1 into the current target.
#pragma once

#include <cstdint>

struct D3DTexture;

// Clear flags.
constexpr uint32_t GR_CLEAR_COLOUR = 0x1;
constexpr uint32_t GR_CLEAR_DEPTH = 0x2;

// colour: red in the low byte, alpha in the top byte. Clears every colour
// target of the current level (the back buffer when there is none) and,
// with GR_CLEAR_DEPTH, its depth and stencil; a viewport that covers only
// part of the target clears only that part.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t flags);
void GR_D3D_CopyTextureToTarget(int32_t targetWidth, int32_t targetHeight, int32_t x, int32_t y, D3DTexture* texture,
                                int32_t sourceX, int32_t sourceY, int32_t width, int32_t height);
