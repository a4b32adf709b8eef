// Texture information builtins: the coordinates and used size of any
// texture value, the global texture scale, and the preload and priority
// calls, which only check their page on this back end.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Platform/ErrorPrint.h"

namespace {

// The page a texture value numbers; -1 for an entry or anything else.
int32_t TextureInfo_PageNumber(const RValue* args)
{
    const int64_t value = Arg_GetPointer(args, 0);
    return value >= 0 && value < g_TexturePageCount ? int32_t(value) : -1;
}

void F_TextureGetWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, GR_Texture_GetUVWidth(TextureInfo_PageNumber(args)));
}

void F_TextureGetHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, GR_Texture_GetUVHeight(TextureInfo_PageNumber(args)));
}

void F_TexturePreload(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Texture_Preload(TextureInfo_PageNumber(args));
}

void F_TextureSetPriority(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Texture_SetPriority(TextureInfo_PageNumber(args), Arg_GetInt32(args, 1));
}

void F_TextureGlobalScale(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t scale = Arg_GetInt32(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        Error_Print("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    g_TextureGlobalScale = scale;
}

void F_TextureGetUVs(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    double uvs[8];
    GR_Texture_ValueUVs(Arg_GetPointer(args, 0), uvs);
    Array_CreateFromReals(result, uvs, 8);
}

}  // namespace

const BuiltinRow kGraphicsTextureInfoRows[] = {
    {"texture_get_width", F_TextureGetWidth, 1, 0},       {"texture_get_height", F_TextureGetHeight, 1, 0},
    {"texture_preload", F_TexturePreload, 1, 0},          {"texture_set_priority", F_TextureSetPriority, 2, 0},
    {"texture_global_scale", F_TextureGlobalScale, 1, 0}, {"texture_get_uvs", F_TextureGetUVs, 1, 0},
};
const std::span<const BuiltinRow> g_GraphicsTextureInfoRows = kGraphicsTextureInfoRows;
