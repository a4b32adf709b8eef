/*
 * Turns a font's fields into structs that scripts can read and works out the texture coordinates
 * of its image. The info struct is built from the outside in: the font's metrics first, then a
 * struct of glyphs keyed by character, each glyph a struct of its own with an optional kerning
 * array. Glyph positions in both kinds of position output go through the same two helpers, so they
 * agree. The font is only read: no glyph is rendered or placed here.
 */
#include "Files/Font/Font_Info.h"

#include "Files/Base/UTF8.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Font/Font.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"

namespace {

VXObjectBase* NewFontStruct()
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    return object;
}

// Glyph positions are handed out on the texture page, not within the font's image.
int32_t PageX(const CFontLX& font, const FontGlyph& glyph)
{
    // With an entry at x 100, a glyph at 12 gives 112; without an entry the glyph's own position
    // already counts from the page's corner.
    return glyph.x + (font.entry ? font.entry->x : 0);
}

int32_t PageY(const CFontLX& font, const FontGlyph& glyph)
{
    return glyph.y + (font.entry ? font.entry->y : 0);
}

// The glyph's kerning pairs as one array: preceding character, amount, ...
void AddKerning(VXObjectBase* object, FontGlyph* glyph)
{
    const FontKerningPair* pairs = FontGlyph_Pairs(glyph);
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    // Two items a pair: pair i fills items 2 * i and 2 * i + 1, so 3 pairs take 6 items.
    Array_Resize(array, glyph->pairCount * 2);
    for (int32_t i = 0; i < glyph->pairCount; ++i) {
        RValue_SetReal(Array_GetItemPtr(array, 2 * i), pairs[i].character);
        RValue_SetReal(Array_GetItemPtr(array, 2 * i + 1), pairs[i].amount);
    }
    ScopedRValue kerning;
    Result_SetArray(kerning.value, array);
    object->AddRValue("kerning", &kerning.value, 0);
}

VXObjectBase* GlyphStruct(const CFontLX& font, FontGlyph* glyph)
{
    VXObjectBase* object = NewFontStruct();
    // A sprite font's glyph keeps its frame in the width field.
    if (font.sprite >= 0) {
        // A space added to a map without one has the count of mapped frames here: with 10 frames
        // mapped it gives 10, one past the last of them.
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
    // A glyph without pairs has no kerning member at all, rather than an empty array.
    if (glyph->pairCount > 0)
        AddKerning(object, glyph);
    return object;
}

VXObjectBase* GlyphsStruct(const CFontLX& font)
{
    VXObjectBase* glyphs = NewFontStruct();
    for (int32_t i = 0; i < font.glyphCount; ++i) {
        // Room for the four bytes of the longest UTF-8 character and a zero, which the cleared
        // buffer supplies.
        char name[5] = {};
        char* cursor = name;
        UTF8_PutChar(&cursor, font.glyphs[i]->character);
        glyphs->AddObject(name, GlyphStruct(font, font.glyphs[i]), 0);
    }
    return glyphs;
}

}  // namespace

void Font_GetUVs(const CFontLX& font, float uvs[4])
{
    const TexturePageEntry* entry = font.entry;
    if (!entry) {
        uvs[0] = 0.0f;
        uvs[1] = 0.0f;
        uvs[2] = 1.0f;
        uvs[3] = 1.0f;
        return;
    }
    const D3DTexture* texture = GR_Texture_Get(GR_TPE_Page(entry));
    // With a texture 1024 wide, an entry at x 256 with a crop width of 128 spans 0.25 to 0.375.
    // Without a texture the divisor is 1, which leaves plain texel positions.
    const float width = texture ? float(texture->width) : 1.0f;
    const float height = texture ? float(texture->height) : 1.0f;
    uvs[0] = float(entry->x) / width;
    uvs[1] = float(entry->y) / height;
    uvs[2] = float(entry->x + entry->crop_width) / width;
    uvs[3] = float(entry->y + entry->crop_height) / height;
}

VXObjectBase* Font_NewInfoStruct(const CFontLX& font)
{
    VXObjectBase* info = NewFontStruct();
    info->AddInt("ascenderOffset", font.ascenderOffset, 0);
    info->AddInt("ascender", font.ascender, 0);
    info->AddReal("size", font.size, 0);
    info->AddInt("spriteIndex", font.sprite, 0);
    info->AddInt("texture", font.entry ? GR_TPE_Page(font.entry) : font.page, 0);
    info->AddString("name", font.faceName ? font.faceName : "", 0);
    info->AddBool("bold", font.bold, 0);
    info->AddBool("italic", font.italic, 0);
    info->AddObject("glyphs", GlyphsStruct(font), 0);
    return info;
}

// A glyph whose cache page was emptied holds -1 for x and y, and without an entry those values
// come out unchanged.
VXObjectBase* Font_NewGlyphPositionStruct(const CFontLX& font, const FontGlyph& glyph)
{
    VXObjectBase* object = NewFontStruct();
    object->AddInt("x", PageX(font, glyph), 0);
    object->AddInt("y", PageY(font, glyph), 0);
    return object;
}
