// The registrar of the 3-D family: matrices, GPU state and lights. The
// order is behaviour: a name looked up finds its first row.
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_GraphicsBuiltins.h"

namespace {

// Publishes the matrix, GPU state and light builtins to scripts. The functions themselves are
// declared in the included headers; this code only pairs each with a script name and an argument
// count, and Graphics3D_Init walks the table from top to bottom, handing each row to Function_Add
// before it sets up the matrix stack. The constant below is the count for functions that are
// registered without a fixed number of arguments, such as gpu_set_fog and the colour write
// setters.
constexpr int32_t kAny = -1;

// One table row. Unlike the file family, which hands whole BuiltinRow tables to Function_AddRows,
// this family keeps its own three-field row and registers one function at a time. The argument
// count is either exact or kAny.
struct GraphicsFunction {
    const char* name;
    BuiltinFunction function;
    int32_t argc;
};

// Several functions appear under two names: gpu_set_texfilter and gpu_set_tex_filter share
// F_GpuSetTexFilter, the texrepeat pairs do the same, and the color and colour spellings share one
// function. A change to such a function or its count must be made with both rows in mind. Among
// the texture rows an _ext form takes one argument more than its plain form: 2 against 1 for
// setters, 1 against 0 for getters. No name occurs twice in this table, so the first-row rule
// matters only against rows added by other registrars.
const GraphicsFunction k3DFunctions[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
    {"gpu_set_blendenable", F_GpuSetBlendEnable, 1},
    {"gpu_set_ztestenable", F_GpuSetZTestEnable, 1},
    {"gpu_set_zfunc", F_GpuSetZFunc, 1},
    {"gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1},
    {"gpu_set_fog", F_GpuSetFog, kAny},
    {"gpu_set_cullmode", F_GpuSetCullMode, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, kAny},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, kAny},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, kAny},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, kAny},
    {"gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1},
    {"gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1},
    {"gpu_set_texfilter", F_GpuSetTexFilter, 1},
    {"gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2},
    {"gpu_set_texrepeat", F_GpuSetTexRepeat, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2},
    {"gpu_set_tex_filter", F_GpuSetTexFilter, 1},
    {"gpu_set_tex_filter_ext", F_GpuSetTexFilterExt, 2},
    {"gpu_set_tex_repeat", F_GpuSetTexRepeat, 1},
    {"gpu_set_tex_repeat_ext", F_GpuSetTexRepeatExt, 2},
    {"gpu_set_tex_mip_filter", F_GpuSetTexMipFilter, 1},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetTexMipFilterExt, 2},
    {"gpu_set_tex_mip_bias", F_GpuSetTexMipBias, 1},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetTexMipBiasExt, 2},
    {"gpu_set_tex_min_mip", F_GpuSetTexMinMip, 1},
    {"gpu_set_tex_min_mip_ext", F_GpuSetTexMinMipExt, 2},
    {"gpu_set_tex_max_mip", F_GpuSetTexMaxMip, 1},
    {"gpu_set_tex_max_mip_ext", F_GpuSetTexMaxMipExt, 2},
    {"gpu_set_tex_max_aniso", F_GpuSetTexMaxAniso, 1},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetTexMaxAnisoExt, 2},
    {"gpu_set_tex_mip_enable", F_GpuSetTexMipEnable, 1},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetTexMipEnableExt, 2},
    {"gpu_get_blendenable", F_GpuGetBlendEnable, 0},
    {"gpu_get_ztestenable", F_GpuGetZTestEnable, 0},
    {"gpu_get_zfunc", F_GpuGetZFunc, 0},
    {"gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0},
    {"gpu_get_fog", F_GpuGetFog, 0},
    {"gpu_get_cullmode", F_GpuGetCullMode, 0},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0},
    {"gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0},
    {"gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0},
    {"gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0},
    {"gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0},
    {"gpu_get_texfilter", F_GpuGetTexFilter, 0},
    {"gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1},
    {"gpu_get_texrepeat", F_GpuGetTexRepeat, 0},
    {"gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1},
    {"gpu_get_tex_filter", F_GpuGetTexFilter, 0},
    {"gpu_get_tex_filter_ext", F_GpuGetTexFilterExt, 1},
    {"gpu_get_tex_repeat", F_GpuGetTexRepeat, 0},
    {"gpu_get_tex_repeat_ext", F_GpuGetTexRepeatExt, 1},
    {"gpu_get_tex_mip_filter", F_GpuGetTexMipFilter, 0},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetTexMipFilterExt, 1},
    {"gpu_get_tex_mip_bias", F_GpuGetTexMipBias, 0},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetTexMipBiasExt, 1},
    {"gpu_get_tex_min_mip", F_GpuGetTexMinMip, 0},
    {"gpu_get_tex_min_mip_ext", F_GpuGetTexMinMipExt, 1},
    {"gpu_get_tex_max_mip", F_GpuGetTexMaxMip, 0},
    {"gpu_get_tex_max_mip_ext", F_GpuGetTexMaxMipExt, 1},
    {"gpu_get_tex_max_aniso", F_GpuGetTexMaxAniso, 0},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetTexMaxAnisoExt, 1},
    {"gpu_get_tex_mip_enable", F_GpuGetTexMipEnable, 0},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetTexMipEnableExt, 1},
    {"gpu_push_state", F_GpuPushState, 0},
    {"gpu_pop_state", F_GpuPopState, 0},
    {"gpu_get_state", F_GpuGetState, 0},
    {"gpu_set_state", F_GpuSetState, 1},
    {"draw_light_define_ambient", F_DrawLightDefineAmbient, 1},
    {"draw_light_define_direction", F_DrawLightDefineDirection, 5},
    {"draw_light_define_point", F_DrawLightDefinePoint, 6},
    {"draw_light_enable", F_DrawLightEnable, 2},
    {"draw_set_lighting", F_DrawSetLighting, 1},
    {"draw_light_get_ambient", F_DrawLightGetAmbient, 0},
    {"draw_light_get", F_DrawLightGet, 1},
    {"draw_get_lighting", F_DrawGetLighting, 0},
};

}  // namespace

// Registration comes first and the stack setup second; both are done by the time this returns, so
// a script started afterwards finds the matrix_stack_ builtins and an initialised stack together.
void Graphics3D_Init()
{
    // The names are string literals, which live as long as the program, so the pointers given to
    // Function_Add stay valid. The last argument is false for every row.
    for (const GraphicsFunction& row : k3DFunctions)
        Function_Add(row.name, row.function, row.argc, false);
    MatrixStack_Init();
}
