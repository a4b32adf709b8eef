/*
 * Keeps a record of which texture each pixel stage samples and which targets each stack level
 * draws into, and brings the device context in line with it. Stage binds pass through
 * GR_D3D_SetTextureStage, which readies the texture's device objects first and falls back to the
 * white texture. Target changes edit the current level of the stack, then
 * GR_D3D_ApplyRenderTargets binds that level. Each half consults the other's record: an unforced
 * bind refuses a target of a pushed level, and applying targets takes their colour textures out of
 * the stages.
 */
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/Console.h"

using namespace host::d3d11;

D3DTexture* g_StageTextures[8] = {};
int32_t g_BaseTextureStage = 0;
GR_TargetLevel g_TargetStack[GR_TARGET_LEVELS] = {};
int32_t g_TargetLevel = 0;
int32_t g_TextureBindCount = 0;

namespace {

void BindView(int32_t stage, ID3D11ShaderResourceView* view)
{
    g_D3D.context->PSSetShaderResources(uint32_t(stage), 1, &view);
    ++g_TextureBindCount;
}

ID3D11ShaderResourceView* WhiteView()
{
    if (!g_WhiteTexture)
        return nullptr;
    GR_D3D_PrepareTexture(g_WhiteTexture, true, TEXMIP_ANY);
    return g_WhiteTexture->objects ? g_WhiteTexture->objects->view : nullptr;
}

// A texture that is the current surface's colour or depth target cannot be
// sampled while it is drawn into.
bool RefusedAsTarget(const D3DTexture* texture)
{
    // Only pushed levels are checked; at level 0 no texture is refused.
    if (g_TargetLevel == 0 || !texture)
        return false;
    const GR_TargetLevel& level = g_TargetStack[g_TargetLevel];
    if (texture == level.depth) {
        g_pDebugConsole->Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
        return true;
    }
    for (const D3DTexture* colour : level.colour) {
        if (texture == colour) {
            g_pDebugConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
            return true;
        }
    }
    return false;
}

}  // namespace

void GR_D3D_SetTexture(int32_t stage, D3DTexture* texture)
{
    GR_D3D_SetTextureStage(stage, texture, false);
}

void GR_D3D_SetTextureStage(int32_t stage, D3DTexture* texture, bool force)
{
    if (stage < 0 || stage >= RS_STAGE_COUNT)
        return;
    // An unforced repeat of the recorded texture stops here, so it is neither prepared nor
    // resolved again.
    if (!force && (g_StageTextures[stage] == texture || RefusedAsTarget(texture)))
        return;
    if (!GR_D3D_HasDevice())
        return;
    const bool wasEmpty = g_StageTextures[stage] == nullptr;
    g_StageTextures[stage] = texture;
    if (!texture) {
        BindView(stage, WhiteView());
        return;
    }
    // A stage going from empty to textured has its sampler rebuilt by the next GR_D3D_ApplyState;
    // stage 2 sets 0x10 << 2 = 0x40.
    if (wasEmpty)
        g_D3DStateObjects.dirty |= D3D_DIRTY_SAMPLER0 << stage;
    const int32_t mipMode = int32_t(g_RenderStateManager.GetAppliedSamplerState(stage, SS_MIPENABLE));
    GR_D3D_PrepareTexture(texture, true, mipMode);
    if (texture->objects && texture->objects->view) {
        BindView(stage, texture->objects->view);
        return;
    }
    // The stage is recorded as empty, so setting the same texture again is not skipped as a repeat
    // and its set-up gets another try.
    g_StageTextures[stage] = nullptr;
    BindView(stage, WhiteView());
}

void GR_D3D_UnbindAllTextures()
{
    if (!GR_D3D_HasDevice())
        return;
    ID3D11ShaderResourceView* white = WhiteView();
    for (int32_t stage = 0; stage < RS_STAGE_COUNT; ++stage) {
        g_StageTextures[stage] = nullptr;
        BindView(stage, white);
    }
}

bool GR_D3D_PushTargets()
{
    // Level 8 is the last of the nine, so a push from there fails and changes nothing.
    if (g_TargetLevel >= GR_TARGET_LEVELS - 1)
        return false;
    // The new level starts as a copy of the one below, so the device's bindings still match and
    // need no call.
    g_TargetStack[g_TargetLevel + 1] = g_TargetStack[g_TargetLevel];
    ++g_TargetLevel;
    return true;
}

bool GR_D3D_PopTargets()
{
    // The batch is flushed before the level changes, so that its vertices go to the targets they
    // were queued for.
    VertexBuilder_Flush();
    if (g_TargetLevel > 0)
        --g_TargetLevel;
    GR_D3D_ApplyRenderTargets();
    return true;
}

bool GR_D3D_SetRenderTarget(int32_t slot, D3DTexture* texture)
{
    VertexBuilder_Flush();
    if (slot < 0 || slot >= GR_TARGET_SLOTS)
        return false;
    GR_TargetLevel& level = g_TargetStack[g_TargetLevel];
    level.colour[slot] = texture;
    // Slot 0 also supplies the depth buffer, so clearing slot 0 clears the depth texture with it.
    if (slot == 0)
        level.depth = texture;
    GR_D3D_ApplyRenderTargets();
    return true;
}

void GR_D3D_ApplyRenderTargets()
{
    if (!GR_D3D_HasDevice())
        return;
    const GR_TargetLevel& level = g_TargetStack[g_TargetLevel];
    ID3D11RenderTargetView* views[GR_TARGET_SLOTS] = {};
    bool any = false;
    for (int32_t slot = 0; slot < GR_TARGET_SLOTS; ++slot) {
        D3DTexture* texture = level.colour[slot];
        if (!texture)
            continue;
        GR_D3D_PrepareTexture(texture, false, TEXMIP_ANY);
        D3DTextureObjects* objects = texture->objects;
        if (!objects)
            continue;
        // Drawing will make the sampled copy stale; the mark makes the next GR_D3D_PrepareTexture
        // with resolve set copy the samples over.
        if (objects->state & TEXSTATE_MULTISAMPLED)
            objects->state |= TEXSTATE_NEEDS_RESOLVE;
        views[slot] = objects->targetView;
        any = any || views[slot];
        // Direct3D 11 does not allow a resource to be read by a shader while it is a render
        // target, so these stages are emptied before the targets are bound.
        for (int32_t stage = 0; stage < RS_STAGE_COUNT; ++stage)
            if (g_StageTextures[stage] == texture)
                GR_D3D_SetTextureStage(stage, nullptr, true);
    }
    ID3D11DepthStencilView* depthView = nullptr;
    if (level.depth) {
        GR_D3D_PrepareTexture(level.depth, false, TEXMIP_ANY);
        depthView = level.depth->objects ? level.depth->objects->depthView : nullptr;
    }
    // With no usable view the back buffer becomes the target, without a depth buffer.
    if (!any && !depthView) {
        g_D3D.context->OMSetRenderTargets(1, &g_D3D.backBufferView, nullptr);
        return;
    }
    g_D3D.context->OMSetRenderTargets(GR_TARGET_SLOTS, views, depthView);
}

// Levels above the current one are left overs of earlier pushes.
bool GR_D3D_IsColourTarget(const D3DTexture* texture)
{
    for (int32_t level = 0; level <= g_TargetLevel; ++level)
        for (const D3DTexture* colour : g_TargetStack[level].colour)
            if (colour == texture)
                return true;
    return false;
}

void GR_D3D_RemoveFromTargets(const D3DTexture* texture)
{
    // Levels above the current one are swept too, so no slot keeps a pointer to a texture about to
    // be freed. Only the records change; the device is not rebound here.
    for (GR_TargetLevel& level : g_TargetStack) {
        for (D3DTexture*& colour : level.colour)
            if (colour == texture)
                colour = nullptr;
        if (level.depth == texture)
            level.depth = nullptr;
    }
}

void GR_D3D_UnbindTexture(const D3DTexture* texture)
{
    for (int32_t stage = 0; stage < RS_STAGE_COUNT; ++stage) {
        if (g_StageTextures[stage] != texture)
            continue;
        // GR_D3D_SetTextureStage returns early when there is no device, so the record has to be
        // cleared directly.
        if (GR_D3D_HasDevice())
            GR_D3D_SetTextureStage(stage, nullptr, true);
        else
            g_StageTextures[stage] = nullptr;
    }
}

void GR_D3D_ResetTargets()
{
    for (GR_TargetLevel& level : g_TargetStack)
        level = {};
    for (D3DTexture*& stage : g_StageTextures)
        stage = nullptr;
    g_TargetLevel = 0;
}
