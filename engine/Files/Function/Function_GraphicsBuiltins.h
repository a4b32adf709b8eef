// The bodies of the 3-D family, registered by Graphics3D_Init.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

// GPU state and flushes.
void F_GpuSetBlendEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A depth test compares each fragment with the depth already stored and drops those that fail. It
// is switched apart from depth writing.
void F_GpuSetZTestEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Having its own switch lets translucent shapes be hidden by nearer solid ones without leaving
// their own depth behind.
void F_GpuSetZWriteEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Alpha testing keeps or drops a whole fragment, where blending mixes it with what is already
// there; the two are switched independently.
void F_GpuSetAlphaTestEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The reference is the value alpha is compared with, so it has no visible effect while alpha
// testing is off.
void F_GpuSetAlphaTestRef(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Chooses the comparison the depth test uses, and so matters only while that test is on.
void F_GpuSetZFunc(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Culling goes by the winding order of a triangle on screen. A transform that mirrors one axis
// reverses the winding and so swaps which faces disappear.
void F_GpuSetCullMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetBlendMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Blending adds source times one factor to destination times another. With source alpha 0.25 and
// the factors alpha and one minus alpha, 0.8 over 0.4 gives 0.2 + 0.3 = 0.5.
void F_GpuSetBlendModeExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Separate alpha blending has four factors, a source and destination pair for colour and another
// for alpha, so what is stored in the target's alpha can follow a different rule from its colour.
void F_GpuSetBlendModeExtSepAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A channel that is masked out keeps the value it already has in the target, whatever the blend
// state says.
void F_GpuSetColourWriteEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Fog mixes the drawn colour towards a fog colour as distance grows, so its range has to suit the
// scale of the scene.
void F_GpuSetFog(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetZTestEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetZWriteEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetAlphaTestEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetZFunc(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetCullMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetAlphaTestRef(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// This and the three getters after it read the blend factors one at a time: source and
// destination, then the same pair for alpha.
void F_GpuGetBlendModeSrc(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeDest(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeSrcAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeDestAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeExtSepAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetColourWriteEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetFog(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Pushes and pops have to balance, as on any stack: after pushing A and then B, the first pop
// brings back B and the second A.
void F_GpuPushState(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuPopState(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetState(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetState(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawFlush(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextureFlush(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// From here to F_GpuGetTexMipEnableExt every sampler setting has four functions: a setter and a
// getter, each with an Ext form. A new setting needs all four to keep the pattern.
void F_GpuSetTexFilter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexFilterExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexFilter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexFilterExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Repeating wraps texture coordinates that leave the 0 to 1 range: 1.25 samples the same place as
// 0.25.
void F_GpuSetTexRepeat(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexRepeatExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexRepeat(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexRepeatExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Concerns how mip levels are sampled, separately from the filter within one image that
// F_GpuSetTexFilter covers.
void F_GpuSetTexMipFilter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMipFilterExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipFilter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipFilterExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Mip level 0 is the full-size image and each further level halves it, so level 3 of a 256-pixel
// texture is 32 pixels wide. A minimum above 0 keeps the most detailed levels out of use.
void F_GpuSetTexMinMip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMinMipExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMinMip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMinMipExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The other end of the range: a lower maximum keeps the smallest images out of use. It should not
// fall below the minimum.
void F_GpuSetTexMaxMip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMaxMipExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMaxMip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMaxMipExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A bias is added to the level worked out for a pixel: level 2 with a bias of -1 samples level 1,
// which is sharper but shimmers more easily.
void F_GpuSetTexMipBias(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMipBiasExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipBias(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipBiasExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Anisotropic filtering takes extra samples on surfaces seen at a slant. The setting is an upper
// limit, and 1 amounts to no anisotropy.
void F_GpuSetTexMaxAniso(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMaxAnisoExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMaxAniso(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMaxAnisoExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMipEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMipEnableExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipEnableExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Matrices and the matrix stack.
void F_MatrixGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixSet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Multiplying by the identity changes nothing, which makes it the neutral start for building up a
// transform.
void F_MatrixBuildIdentity(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixBuild(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A look-at matrix needs an up direction that is not parallel to the line of sight; otherwise no
// sideways axis can be derived from the two.
void F_MatrixBuildLookAt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// In an orthographic projection size does not depend on distance, so depth affects only what hides
// what.
void F_MatrixBuildProjectionOrtho(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Perspective divides by depth, so the near plane must lie at a distance greater than 0.
void F_MatrixBuildProjectionPerspective(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Describes the view by an angle instead of a size. The height at the near plane is 2 * near *
// tan(angle / 2): 90 degrees with near at 1 gives 2.
void F_MatrixBuildProjectionPerspectiveFov(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Matrix multiplication depends on order: rotating and then moving ends elsewhere than moving and
// then rotating, so swapping the operands changes the result.
void F_MatrixMultiply(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixTransformVertex(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// MatrixStack_Init has to run before the stack is used, since it is what makes entry 0 the
// identity.
void F_MatrixStackPush(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackPop(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackSet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackClear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackTop(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackIsEmpty(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Lights.
void F_DrawLightDefineDirection(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A point light has a position, so its direction differs from one surface point to the next; a
// directional light shines the same way everywhere.
void F_DrawLightDefinePoint(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Defining and enabling are separate calls, so a light can be set up while it is off and switched
// later without being defined again.
void F_DrawLightEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Ambient light has no position or direction and reaches all surfaces equally, so it is set apart
// from the defined lights.
void F_DrawLightDefineAmbient(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLightGetAmbient(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A switch for lighting as a whole, next to the per-light one of F_DrawLightEnable.
void F_DrawSetLighting(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetLighting(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLightGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Entry 0 of the matrix stack becomes the identity.
void MatrixStack_Init();
