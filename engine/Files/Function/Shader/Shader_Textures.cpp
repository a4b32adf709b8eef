// Binding a texture to a sampler stage for game shaders, and the texel
// sizes of a texture value's page.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Shader/Shader_Rows.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

namespace {

// 1 divided by the width or height of the texture of the value's page; 1
// when the value has no page in use.
double TexturesTexelSize(const RValue* args, bool width)
{
    int32_t page = -1;
    const TexturePage* record = GR_Texture_PageFromValue(Arg_GetPointer(args, 0), &page) ? GR_Texture_GetPage(page)
                                                                                         : nullptr;
    if (!record)
        return 1.0;
    return width ? record->inverseWidth : record->inverseHeight;
}

void F_TextureSetStage(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t stage = Arg_GetInt32(args, 0);
    VertexBuilder_Flush();
    int32_t page = -1;
    if (GR_Texture_PageFromValue(Arg_GetPointer(args, 1), &page))
        GR_D3D_SetTexture(stage, page >= 0 ? GR_Texture_Get(page) : nullptr);
}

void F_TextureGetTexelWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, TexturesTexelSize(args, true));
}

void F_TextureGetTexelHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, TexturesTexelSize(args, false));
}

}  // namespace

const BuiltinRow kShaderTexturesRows[] = {
    {"texture_set_stage", F_TextureSetStage, 2, 0},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1, 0},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1, 0},
};
const std::span<const BuiltinRow> g_ShaderTexturesRows = kShaderTexturesRows;
