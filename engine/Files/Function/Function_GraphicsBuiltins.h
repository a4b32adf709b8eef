// The bodies of the graphics and 3-D families, registered by InitGraphicFunctions
// and Graphics3D_Init.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

// Colours.
void F_MakeColourRGB(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MakeColourHSV(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ColourGetRed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ColourGetGreen(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ColourGetBlue(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ColourGetHue(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ColourGetSaturation(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ColourGetValue(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MergeColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Draw state, shapes and user primitives.
void F_DrawSetColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSetAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSetCirclePrecision(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetCirclePrecision(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawClear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawClearAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawEnableDrawEvent(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawEnableSwfAA(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSetSwfAALevel(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetSwfAALevel(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawEnableSkeletonBlendmodes(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetEnableSkeletonBlendmodes(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ShaderEnableCornerId(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetPixel(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetPixelExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawPoint(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawPointColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLine(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLineColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLineWidth(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLineWidthColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawRectangle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawRectangleColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawRoundrect(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawRoundrectColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawRoundrectExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawRoundrectColourExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawCircle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawCircleColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawEllipse(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawEllipseColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTriangle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTriangleColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawArrow(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawButton(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawHealthbar(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawPrimitiveBegin(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawPrimitiveBeginTexture(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawVertex(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawVertexColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawVertexTexture(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawVertexTextureColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawPrimitiveEnd(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Surfaces.
void F_SurfaceCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceCreateExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceFree(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceGetWidth(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceGetHeight(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceGetTexture(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceSetTarget(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceSetTargetExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceResetTarget(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceGetTarget(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceGetTargetExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceGetPixelExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceGetPixel(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceCopy(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceCopyPart(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceSave(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceSavePart(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceResize(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ScreenSave(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ScreenSavePart(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceDepthDisable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SurfaceGetDepthDisable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurface(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurfaceExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurfaceGeneral(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurfacePart(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurfacePartExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurfaceStretched(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurfaceStretchedExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurfaceTiled(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSurfaceTiledExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// GPU state and flushes.
void F_GpuSetBlendEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetZTestEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetZWriteEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetAlphaTestEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetAlphaTestRef(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetZFunc(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetCullMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetBlendMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetBlendModeExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetBlendModeExtSepAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetColourWriteEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetFog(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetZTestEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetZWriteEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetAlphaTestEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetZFunc(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetCullMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetAlphaTestRef(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeSrc(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeDest(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeSrcAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeDestAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendModeExtSepAlpha(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetBlendMode(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetColourWriteEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetFog(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuPushState(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuPopState(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetState(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetState(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawFlush(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextureFlush(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexFilter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexFilterExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexFilter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexFilterExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexRepeat(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexRepeatExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexRepeat(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexRepeatExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMipFilter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMipFilterExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipFilter(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipFilterExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMinMip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMinMipExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMinMip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMinMipExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMaxMip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMaxMipExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMaxMip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMaxMipExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMipBias(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuSetTexMipBiasExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipBias(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GpuGetTexMipBiasExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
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
void F_MatrixBuildIdentity(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixBuild(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixBuildLookAt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixBuildProjectionOrtho(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixBuildProjectionPerspective(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixBuildProjectionPerspectiveFov(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixMultiply(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixTransformVertex(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackPush(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackPop(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackSet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackClear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackTop(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MatrixStackIsEmpty(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Lights.
void F_DrawLightDefineDirection(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLightDefinePoint(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLightEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLightDefineAmbient(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLightGetAmbient(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSetLighting(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetLighting(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawLightGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Text.
void F_DrawSetFont(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetFont(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSetHalign(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetHalign(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawSetValign(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawGetValign(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawText(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextExtColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextTransformed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextExtTransformed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextTransformedColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DrawTextExtTransformedColour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringWidth(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringHeight(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringWidthExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_StringHeightExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Font information.
void F_FontGetTexture(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FontGetUVs(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FontCacheGlyph(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FontGetInfo(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Direct entries of compiled code.
int64_t LXL_make_colour_rgb(int32_t red, int32_t green, int32_t blue);
int32_t LXL_surface_set_target(int32_t id);
int32_t LXL_surface_reset_target();
void LXL_draw_set_font(int32_t font);

// Entry 0 of the matrix stack becomes the identity.
void MatrixStack_Init();
