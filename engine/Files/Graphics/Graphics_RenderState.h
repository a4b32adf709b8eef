// The graphics layer's operations on the render states.
#pragma once

#include <cstdint>

// Blend kinds of Graphics_SetBlendMode.
constexpr int32_t BLEND_NORMAL = 0;
constexpr int32_t BLEND_ADD = 1;
constexpr int32_t BLEND_MAX = 2;
constexpr int32_t BLEND_SUBTRACT = 3;

// A mask-state field holding this value leaves its state unchanged.
constexpr uint32_t MASK_STATE_SKIP = 0xCAFEBABE;

// Stencil reference, stencil enable, stencil function, stencil pass
// operation, colour-write mask, depth write, alpha-test enable, alpha
// reference, alpha-test function.
enum MaskStateField : int32_t {
    MASK_STENCIL_REF,
    MASK_STENCIL_ENABLE,
    MASK_STENCIL_FUNC,
    MASK_STENCIL_PASS,
    MASK_COLOUR_WRITE,
    MASK_DEPTH_WRITE,
    MASK_ALPHA_TEST_ENABLE,
    MASK_ALPHA_REF,
    MASK_ALPHA_FUNC,
};
struct MaskStateSet {
    uint32_t values[9];
};

void Graphics_SetBlendMode(int32_t kind);
void Graphics_SetLighting(int32_t flag);
void Graphics_SetTextureFilterAll(bool linear);
bool Graphics_GetTextureFilter();
// Back to the device's defaults; only while a device exists.
void Graphics_ResetRenderState();
void Graphics_ApplyMaskStates(const MaskStateSet& set);
// The nine states as they are now.
MaskStateSet Graphics_ReadMaskStates();
// A set that changes nothing, for filling in the fields to set.
MaskStateSet Graphics_UnchangedMaskStates();
