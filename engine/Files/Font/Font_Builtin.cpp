// The built-in fonts: their glyph records are copied from the generated
// tables; their pages come from the generated PNG and from built-in image 15.
#include "Files/Font/Font_Builtin.h"

#include <algorithm>

#include "Files/Code/Value/RValue.h"
#include "Files/Font/Font.h"
#include "Files/Graphics/Font_BuiltinData.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Platform/MemoryManager.h"

namespace {

// The debug overlay's font texture as a page; -1 until the debug font needs it.
int32_t g_DebugPage = -1;
D3DTexture* g_DebugTexture = nullptr;

// The page may have gone with every other page since it was made.
bool DebugPage_Alive()
{
    return g_DebugPage >= 0 && GR_Texture_Get(g_DebugPage) == g_DebugTexture;
}

FontGlyph* NewGlyph(int16_t character, int16_t x, int16_t y, int16_t width, int16_t height, int16_t advance,
                    int16_t offset)
{
    auto* glyph = static_cast<FontGlyph*>(LX_ALLOC(sizeof(FontGlyph), true));
    *glyph = {uint16_t(character), x, y, width, height, advance, offset, 0};
    return glyph;
}

CFontLX* NewFont(const char* face, float size, int32_t glyphCount)
{
    auto* font = new CFontLX();
    font->faceName = String_Duplicate(face);
    font->size = size;
    font->glyphCount = glyphCount;
    font->glyphs = static_cast<FontGlyph**>(LX_ALLOC(sizeof(FontGlyph*) * uint64_t(glyphCount), true));
    font->ownsGlyphs = true;
    font->ownsEntry = true;
    return font;
}

void Font_TakeEntry(CFontLX* font, int32_t page)
{
    const TexturePage* record = GR_Texture_GetPage(page);
    if (!record)
        return;
    font->entry = GR_TPE_NewWholePage(page, record->width, record->height);
    font->textureWidth = record->width;
    font->textureHeight = record->height;
}

}  // namespace

CFontLX* Font_CreateBuiltin()
{
    CFontLX* font = NewFont("Roboto Mono", 11.0f, BUILTIN_FONT_GLYPHS);
    font->bold = true;
    font->first = 32;
    font->last = 127;
    font->charset = 1;
    font->antialias = 2;
    for (int32_t i = 0; i < BUILTIN_FONT_GLYPHS; ++i) {
        const int16_t* g = g_BuiltinFontGlyphs[i];
        font->glyphs[i] = NewGlyph(g[0], g[1], g[2], g[3], g[4], g[5], g[6]);
        font->lineHeight = std::max<int32_t>(font->lineHeight, g[4]);
    }
    // The page is the font's own and goes with it.
    font->page = GR_Texture_CreateFromData(DEBUG_FONT_WIDTH, DEBUG_FONT_HEIGHT, g_BuiltinFontPNG,
                                           int32_t(g_BuiltinFontPNGSize));
    Font_TakeEntry(font, font->page);
    return font;
}

CFontLX* Font_CreateDebug()
{
    CFontLX* font = NewFont("debug", 10.0f, DEBUG_FONT_GLYPHS);
    font->first = DEBUG_FONT_FIRST;
    font->last = DEBUG_FONT_FIRST + DEBUG_FONT_GLYPHS - 1;
    font->antialias = 3;
    for (int32_t i = 0; i < DEBUG_FONT_GLYPHS; ++i) {
        const uint8_t* cell = g_DebugFontTable[i];
        font->glyphs[i] = NewGlyph(int16_t(DEBUG_FONT_FIRST + i), cell[0], cell[1], cell[2], cell[3], cell[2], 0);
        font->lineHeight = std::max<int32_t>(font->lineHeight, cell[3]);
    }
    if (!DebugPage_Alive()) {
        g_DebugTexture = GR_GetBuiltinImageTexture(15);
        g_DebugPage = g_DebugTexture ? GR_Texture_Register(g_DebugTexture, DEBUG_FONT_WIDTH, DEBUG_FONT_HEIGHT) : -1;
    }
    Font_TakeEntry(font, g_DebugPage);
    return font;
}

void Font_FreeDebugTexture()
{
    if (DebugPage_Alive())
        GR_Texture_Free(g_DebugPage);
    g_DebugPage = -1;
    g_DebugTexture = nullptr;
}
