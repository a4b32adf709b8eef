// Builtins of the switches of the skeleton and vector sprite drawers.
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Sprite/Sprite_DrawOptions.h"

namespace {

// Reads and writes fields of the shared g_SpriteDrawOptions for scripts, so a setting holds until
// another call replaces it. The two switches are stored directly, while the level is set through
// Sprite_SetVectorAntiAliasLevel and read back from the field. The two row tables bind these
// functions to their script names and stay separate because the registrar adds other rows between
// them.
void F_DrawEnableSkeletonBlendmodes(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_SpriteDrawOptions.skeletonBlendModes = B(args, 0);
    // The answer is -1 and not the previous state, so a script that wants to restore the switch
    // must ask the getter first.
    Result_SetReal(result, -1.0);
}

void F_DrawGetEnableSkeletonBlendmodes(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, g_SpriteDrawOptions.skeletonBlendModes ? 1.0 : 0.0);
}

void F_DrawEnableSwfAA(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_SpriteDrawOptions.vectorAntiAlias = B(args, 0);
}

void F_DrawSetSwfAALevel(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Sprite_SetVectorAntiAliasLevel(F(args, 0));
}

void F_DrawGetSwfAALevel(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, g_SpriteDrawOptions.vectorAntiAliasLevel);
}

}  // namespace

const BuiltinRow kGraphicsBlendModeRows[] = {
    {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendmodes, 1, 0},
    {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendmodes, 0, 0},
};
const std::span<const BuiltinRow> g_GraphicsBlendModeRows = kGraphicsBlendModeRows;

const BuiltinRow kGraphicsAntiAliasRows[] = {
    {"draw_enable_swf_aa", F_DrawEnableSwfAA, 1, 0},
    {"draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1, 0},
    {"draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0, 0},
};
const std::span<const BuiltinRow> g_GraphicsAntiAliasRows = kGraphicsAntiAliasRows;
