// The row tables of the graphics family's binding files, in the order the
// family registers them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

// Lets the registrar add each table as a span, without knowing its length or the functions behind
// it. A const at namespace scope is private to its file unless it was declared extern before, so a
// binding file must include this header for its span to link. A new table needs a declaration
// here, a definition beside its rows and a call in InitGraphicFunctions.
extern const std::span<const BuiltinRow> g_GraphicsDisplayRows;
extern const std::span<const BuiltinRow> g_GraphicsDrawEventRows;
extern const std::span<const BuiltinRow> g_GraphicsDisplayTimingRows;
extern const std::span<const BuiltinRow> g_GraphicsWindowRows;
extern const std::span<const BuiltinRow> g_GraphicsDrawStateRows;
extern const std::span<const BuiltinRow> g_GraphicsColourRows;
extern const std::span<const BuiltinRow> g_GraphicsShapesRows;
extern const std::span<const BuiltinRow> g_GraphicsPathRows;
extern const std::span<const BuiltinRow> g_GraphicsShapesColourRows;
extern const std::span<const BuiltinRow> g_GraphicsPrimitiveRows;
extern const std::span<const BuiltinRow> g_GraphicsSpriteUVsRows;
// Defined in the same file as g_GraphicsFontTextureRows, yet a span of its own, since the sprite
// information rows go between them.
extern const std::span<const BuiltinRow> g_GraphicsFontInfoRows;
extern const std::span<const BuiltinRow> g_GraphicsSpriteInfoRows;
extern const std::span<const BuiltinRow> g_GraphicsFontTextureRows;
extern const std::span<const BuiltinRow> g_GraphicsTextureInfoRows;
extern const std::span<const BuiltinRow> g_GraphicsTextRows;
extern const std::span<const BuiltinRow> g_GraphicsSpriteDrawRows;
extern const std::span<const BuiltinRow> g_GraphicsSurfaceRows;
extern const std::span<const BuiltinRow> g_GraphicsSkeletonRows;
extern const std::span<const BuiltinRow> g_GraphicsBlendModeRows;
extern const std::span<const BuiltinRow> g_GraphicsSkeletonDataRows;
extern const std::span<const BuiltinRow> g_GraphicsAntiAliasRows;
