// Font information builtins: a font's texture and its coordinates, a glyph
// brought into the font's texture, and a struct describing the font.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Info.h"
#include "Files/Font/Font_Table.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Finds a font by the first argument and gives scripts its texture, its texture coordinates, a
// struct that describes it or the position of one glyph. The three builtins that deal with the
// texture look the font up here, which reports a missing one, while F_FontGetInfo looks it up
// itself and stays quiet. Without a font they return and leave the result as the caller set it.
CFontLX* FontForTexture(const RValue* args)
{
    CFontLX* font = Font_Get(Arg_GetInt32(args, 0));
    if (!font)
        Error_Print("trying to get texture from non-existing font");
    return font;
}

void F_FontGetUVs(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CFontLX* font = FontForTexture(args);
    if (!font)
        return;
    float uvs[4];
    Font_GetUVs(*font, uvs);
    Array_CreateFromReals(result, uvs, 4);
}

void F_FontGetInfo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (const CFontLX* font = Font_Get(Arg_GetInt32(args, 0)))
        Result_SetObject(result, Font_NewInfoStruct(*font));
}

void F_FontCacheGlyph(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The character is converted before the font is looked up, so no font pointer is held across
    // that conversion.
    const uint32_t character = uint32_t(Arg_GetInt32(args, 1));
    CFontLX* font = FontForTexture(args);
    if (!font)
        return;
    // A null glyph leaves the result untouched, just as a missing font does.
    if (const FontGlyph* glyph = font->GetGlyph(character))
        Result_SetObject(result, Font_NewGlyphPositionStruct(*font, *glyph));
}

void F_FontGetTexture(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The texture is returned as a pointer value and not as a real; F_DrawPrimitiveBeginTexture
    // reads its texture argument as a pointer too.
    if (const CFontLX* font = FontForTexture(args))
        Result_SetPointer(result, intptr_t(font->GetTexture()));
}

}  // namespace

const BuiltinRow kGraphicsFontInfoRows[] = {
    {"font_get_uvs", F_FontGetUVs, 2, 0},
    {"font_get_info", F_FontGetInfo, 1, 0},
    {"font_cache_glyph", F_FontCacheGlyph, 2, 0},
};
const std::span<const BuiltinRow> g_GraphicsFontInfoRows = kGraphicsFontInfoRows;

// Kept apart from the other font rows because the sprite information rows are registered between
// them.
const BuiltinRow kGraphicsFontTextureRows[] = {
    {"font_get_texture", F_FontGetTexture, 1, 0},
};
const std::span<const BuiltinRow> g_GraphicsFontTextureRows = kGraphicsFontTextureRows;
