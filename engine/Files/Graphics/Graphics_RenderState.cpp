/*
 * Translates the graphics layer's requests for blending, lighting, filtering and masking into
 * states of the shared g_RenderStateManager. The mask functions work on a set of nine values and
 * share one table that ties each slot to its state, so a set that was read can be applied later to
 * restore it.
 */
#include "Files/Graphics/Graphics_RenderState.h"

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

void Graphics_SetBlendMode(int32_t kind)
{
    // These factors stay for BLEND_NORMAL and for any unknown kind; the cases override only what
    // differs.
    uint32_t source = 5;
    uint32_t destination = 6;
    switch (kind) {
    case BLEND_ADD:
        destination = 2;
        break;
    case BLEND_MAX:
        destination = 4;
        break;
    case BLEND_SUBTRACT:
        source = 1;
        destination = 4;
        break;
    default:
        break;
    }
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, source);
    g_RenderStateManager.SetRenderState(RS_SRCBLENDALPHA, source);
    g_RenderStateManager.SetRenderState(RS_DESTBLEND, destination);
    g_RenderStateManager.SetRenderState(RS_DESTBLENDALPHA, destination);
}

void Graphics_SetLighting(int32_t flag)
{
    // Only the low byte counts, so 256 turns lighting off.
    g_RenderStateManager.SetRenderState(RS_LIGHTING, uint32_t(flag) & 0xFF);
}

void Graphics_SetTextureFilterAll(bool linear)
{
    for (int32_t stage = 0; stage < RS_STAGE_COUNT; ++stage) {
        g_RenderStateManager.SetSamplerState(stage, SS_MAGFILTER, linear ? 1 : 0);
        g_RenderStateManager.SetSamplerState(stage, SS_MINFILTER, linear ? 1 : 0);
    }
}

bool Graphics_GetTextureFilter()
{
    // Stage 0 answers for all, since Graphics_SetTextureFilterAll gives each stage the same value.
    return g_RenderStateManager.GetSamplerState(0, SS_MAGFILTER) == 1;
}

void Graphics_ResetRenderState()
{
    if (!GR_D3D_HasDevice())
        return;
    g_BaseTextureStage = 0;
    GR_D3D_ResetStateBlock();
    // Blending and the filter are set after the state block's reset, so that they hold on top of
    // it.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_D3D_SetTexture(0, nullptr);
    Graphics_SetTextureFilterAll(g_D3D.interpolate);
    VertexBuilder_Flush();
    g_RenderStateManager.FlushAll();
}

namespace {

// The order must match MaskStateField, since slot i of a set drives state i.
constexpr int32_t kMaskStates[9] = {RS_STENCILREF,      RS_STENCILENABLE,    RS_STENCILFUNC,
                                    RS_STENCILPASS,     RS_COLORWRITEENABLE, RS_ZWRITEENABLE,
                                    RS_ALPHATESTENABLE, RS_ALPHAREF,         RS_ALPHAFUNC};

}  // namespace

void Graphics_ApplyMaskStates(const MaskStateSet& set)
{
    for (int32_t i = 0; i < 9; ++i)
        if (set.values[i] != MASK_STATE_SKIP)
            g_RenderStateManager.SetRenderState(kMaskStates[i], set.values[i]);
}

MaskStateSet Graphics_ReadMaskStates()
{
    MaskStateSet set;
    for (int32_t i = 0; i < 9; ++i)
        set.values[i] = g_RenderStateManager.GetRenderState(kMaskStates[i]);
    return set;
}

MaskStateSet Graphics_UnchangedMaskStates()
{
    MaskStateSet set;
    for (uint32_t& value : set.values)
        value = MASK_STATE_SKIP;
    return set;
}
