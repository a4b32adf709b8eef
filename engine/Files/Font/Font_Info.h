// What scripts learn about a font: where its image lies on its texture page,
// and structs describing the font and its glyphs.
#pragma once

class CFontLX;
class VXObjectBase;
struct FontGlyph;

// Left, top, right and bottom of the font's image in texture coordinates;
// the whole texture for a font without a texture page entry.
void Font_GetUVs(const CFontLX& font, float uvs[4]);
// A new struct of the font's metrics, name, style and glyphs.
VXObjectBase* Font_NewInfoStruct(const CFontLX& font);
// A new struct of the glyph's x and y on the texture page.
VXObjectBase* Font_NewGlyphPositionStruct(const CFontLX& font, const FontGlyph& glyph);
