// Which textures the pixel stage samples (eight stages) and which it draws
// into (a stack of nine render-target levels, each with four colour targets
// and a depth texture). A texture that is the current draw target cannot be
// sampled; making a texture a target unbinds it from sampling.
#pragma once

#include <cstdint>

struct D3DTexture;

constexpr int32_t GR_TARGET_LEVELS = 9;
constexpr int32_t GR_TARGET_SLOTS = 4;

struct GR_TargetLevel {
    D3DTexture* colour[GR_TARGET_SLOTS];
    D3DTexture* depth;
};

// Null: nothing bound (the white texture is bound on the GPU).
extern D3DTexture* g_StageTextures[8];
// The stage the vertex batch binds its texture on.
extern int32_t g_BaseTextureStage;
extern GR_TargetLevel g_TargetStack[GR_TARGET_LEVELS];
extern int32_t g_TargetLevel;
// Shader-resource bindings, for the debug overlay.
extern int32_t g_TextureBindCount;

void GR_D3D_SetTexture(int32_t stage, D3DTexture* texture);
void GR_D3D_SetTextureStage(int32_t stage, D3DTexture* texture, bool force);
void GR_D3D_UnbindAllTextures();
bool GR_D3D_PushTargets();
bool GR_D3D_PopTargets();
bool GR_D3D_SetRenderTarget(int32_t slot, D3DTexture* texture);
void GR_D3D_ApplyRenderTargets();

// A colour target of the current level or one below it.
bool GR_D3D_IsColourTarget(const D3DTexture* texture);
// Takes the texture out of every level (colour slots and depth).
void GR_D3D_RemoveFromTargets(const D3DTexture* texture);
// Unbinds the texture from every stage.
void GR_D3D_UnbindTexture(const D3DTexture* texture);
// Forgets every target and stage (device teardown).
void GR_D3D_ResetTargets();
