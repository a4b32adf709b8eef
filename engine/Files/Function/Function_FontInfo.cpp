// Font information builtins: a font's texture and its coordinates, a glyph
// brought into the font's texture, and a struct describing the font.
#include <vector>

#include "Files/Base/UTF8.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Table.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Platform/ErrorPrint.h"

namespace {

// Looks up the font in args[0] and reports a missing one, so callers only have to return on null.
CFontLX* FontForTexture(const RValue* args)
{
    CFontLX* font = Font_Get(Arg_GetInt32(args, 0));
    if (!font)
        Error_Print("trying to get texture from non-existing font");
    return font;
}

// The object has to go through SetupAsStruct before members are added, so new structs are made
// here.
VXObjectBase* NewStruct()
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    return object;
}

// Stores the pointer itself. Members added to the object afterwards are therefore seen through the
// result, which the callers rely on by filling it later.
void SetStructResult(RValue& result, VXObjectBase* object)
{
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

// Glyph positions are handed out on the texture page, not within the font's image.
int32_t PageX(const CFontLX& font, const FontGlyph& glyph)
{
    // A glyph at x 12 in a font placed at x 100 on its page gives 112. A font without a page entry
    // has no offset and gives 12.
    return glyph.x + (font.entry ? font.entry->x : 0);
}

int32_t PageY(const CFontLX& font, const FontGlyph& glyph)
{
    return glyph.y + (font.entry ? font.entry->y : 0);
}

void AddKerning(VXObjectBase* object, FontGlyph* glyph)
{
    const FontKerningPair* pairs = FontGlyph_Pairs(glyph);
    std::vector<float> values;
    for (int32_t i = 0; i < glyph->pairCount; ++i) {
        // Pairs are flattened into one list, character then amount: (65, -1) and (86, -2) become
        // 65, -1, 86, -2. A float holds whole numbers exactly up to 16777216, so Unicode code
        // points survive.
        values.push_back(pairs[i].character);
        values.push_back(pairs[i].amount);
    }
    ScopedRValue kerning;
    Array_CreateFromReals(kerning.value, values.data(), int32_t(values.size()));
    object->AddRValue("kerning", &kerning.value, 0);
}

VXObjectBase* GlyphStruct(const CFontLX& font, FontGlyph* glyph)
{
    VXObjectBase* object = NewStruct();
    // A sprite font's glyph keeps its frame in the width field.
    if (font.sprite >= 0) {
        // The struct for a sprite font has this one member, so scripts cannot expect a position or
        // size in it.
        object->AddInt("char", glyph->width, 0);
        return object;
    }
    object->AddInt("char", glyph->character, 0);
    object->AddInt("x", PageX(font, *glyph), 0);
    object->AddInt("y", PageY(font, *glyph), 0);
    object->AddInt("w", glyph->width, 0);
    object->AddInt("h", glyph->height, 0);
    object->AddInt("shift", glyph->advance, 0);
    object->AddInt("offset", glyph->offset, 0);
    // The "kerning" member is left out when there are no pairs, and is not added as an empty
    // array.
    if (glyph->pairCount > 0)
        AddKerning(object, glyph);
    return object;
}

// Builds one struct member per glyph, named by the character itself in UTF-8.
VXObjectBase* GlyphsStruct(const CFontLX& font)
{
    VXObjectBase* glyphs = NewStruct();
    for (int32_t i = 0; i < font.glyphCount; ++i) {
        // A UTF-8 character takes at most four bytes, and the zeroed fifth ends the string.
        char name[5] = {};
        // UTF8_PutChar is given the address of this second pointer, so name still marks the start
        // of the text.
        char* cursor = name;
        UTF8_PutChar(&cursor, font.glyphs[i]->character);
        glyphs->AddObject(name, GlyphStruct(font, font.glyphs[i]), 0);
    }
    return glyphs;
}

}  // namespace

void F_FontGetTexture(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (const CFontLX* font = FontForTexture(args))
        Result_SetPointer(result, intptr_t(font->GetTexture()));
}

void F_FontGetUVs(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CFontLX* font = FontForTexture(args);
    if (!font)
        return;
    const TexturePageEntry* entry = font->entry;
    // Without a page entry, the coordinates span the whole texture.
    if (!entry) {
        Array_CreateFromReals(result, {0.0, 0.0, 1.0, 1.0});
        return;
    }
    const D3DTexture* texture = GR_Texture_Get(entry->texture);
    // Dividing by 1 when the texture is missing avoids reading through null; the values are then
    // plain pixel positions.
    const float width = texture ? float(texture->width) : 1.0f;
    const float height = texture ? float(texture->height) : 1.0f;
    // Left, top, right and bottom as fractions of the page. An entry at x 64 with crop_width 128
    // on a page 512 wide runs from 0.125 to 0.375.
    const float uvs[4] = {float(entry->x) / width, float(entry->y) / height,
                          float(entry->x + entry->crop_width) / width, float(entry->y + entry->crop_height) / height};
    Array_CreateFromReals(result, uvs, 4);
}

void F_FontCacheGlyph(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CFontLX* font = FontForTexture(args);
    if (!font)
        return;
    // Without a glyph for the character, no struct is made and the result is left alone.
    const FontGlyph* glyph = font->GetGlyph(uint32_t(Arg_GetInt32(args, 1)));
    if (!glyph)
        return;
    VXObjectBase* object = NewStruct();
    SetStructResult(result, object);
    object->AddInt("x", PageX(*font, *glyph), 0);
    object->AddInt("y", PageY(*font, *glyph), 0);
}

void F_FontGetInfo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Uses Font_Get directly, so asking about a missing font prints no error.
    const CFontLX* font = Font_Get(Arg_GetInt32(args, 0));
    if (!font)
        return;
    VXObjectBase* info = NewStruct();
    SetStructResult(result, info);
    info->AddInt("ascenderOffset", font->ascenderOffset, 0);
    info->AddInt("ascender", font->ascender, 0);
    info->AddReal("size", font->size, 0);
    info->AddInt("spriteIndex", font->sprite, 0);
    // Gives the page entry's texture, or the font's own page field when there is no entry.
    info->AddInt("texture", font->entry ? font->entry->texture : font->page, 0);
    // A font without a face name still gets the member, as an empty string.
    info->AddString("name", font->faceName ? font->faceName : "", 0);
    info->AddBool("bold", font->bold, 0);
    info->AddBool("italic", font->italic, 0);
    info->AddObject("glyphs", GlyphsStruct(*font), 0);
}
