// A font's glyph lookup, kerning and metrics, and its deletion.
#include "Files/Font/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Lumbrix/FrameState.h"
#include "Platform/MemoryManager.h"

CFontLX::CFontLX() = default;

CFontLX::~CFontLX()
{
    MemoryManager_Free(faceName);
    MemoryManager_Free(fileData);
    if (cache.face)
        FT_Done_Face(cache.face);
    // A font that does not own its glyph records frees only the array of pointers below.
    if (ownsGlyphs && glyphs) {
        for (int32_t i = 0; i < glyphCount; ++i)
            MemoryManager_Free(glyphs[i]);
    }
    MemoryManager_Free(glyphs);
    if (ownsEntry)
        GR_TPE_FreeWholePage(entry);
    FreeCachePage();
    cache.Clear();
}

void CFontLX::FreeCachePage()
{
    // A negative page means there is nothing to free. Setting it to -1 afterwards makes a second
    // call do nothing.
    if (page < 0)
        return;
    cache.FreePages(g_Frame.roomFrameCounter);
    page = -1;
}

// Binary search, so the glyphs must be in ascending order of character. A font without glyphs
// starts with hi at -1 and returns -1.
int32_t CFontLX::FindGlyph(uint32_t character) const
{
    int32_t lo = 0;
    int32_t hi = glyphCount - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t found = glyphs[mid]->character;
        if (found == character)
            return mid;
        if (character < found)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

FontGlyph* CFontLX::GetGlyph(uint32_t character)
{
    int32_t texturePage;
    return GetGlyph(character, &texturePage);
}

int32_t CFontLX::FindDrawnGlyph(uint32_t character) const
{
    // A character the font lacks is replaced by the missing-glyph character; the result is -1 only
    // when that is absent too.
    const int32_t index = FindGlyph(character);
    return index >= 0 ? index : FindGlyph(FONT_MISSING_GLYPH);
}

FontGlyph* CFontLX::GetGlyph(uint32_t character, int32_t* texturePage)
{
    const int32_t index = FindDrawnGlyph(character);
    if (index < 0)
        return nullptr;
    FontGlyph* glyph = glyphs[index];
    // Without cache slots the font's glyphs share one page, that of the texture entry if there is
    // one.
    if (cache.slots.empty()) {
        *texturePage = entry ? GR_TPE_Page(entry) : page;
        return glyph;
    }
    const int32_t frame = g_Frame.roomFrameCounter;
    // The slots run parallel to the glyphs, with -1 for a glyph that has no cache page yet.
    int32_t slot = cache.slots[size_t(index)];
    if (slot == -1)
        slot = cache.Acquire(index, frame, antialias != 0);
    // The glyph is still returned, so its metrics can be used, but page -1 says there is no
    // texture to draw from.
    if (slot < 0) {
        *texturePage = -1;
        return glyph;
    }
    FontCachePage& cached = cache.pages[size_t(slot)];
    cached.lastUse = frame;
    *texturePage = cached.page;
    return glyph;
}

// The pairs belong to the right-hand glyph and are searched by the character before it, so they
// must be in ascending order of that character. The glyph must not be null.
const FontKerningPair* CFontLX::GetKerning(FontGlyph* glyph, uint32_t preceding) const
{
    const FontKerningPair* pairs = FontGlyph_Pairs(glyph);
    int32_t lo = 0;
    int32_t hi = glyph->pairCount - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t found = pairs[mid].character;
        if (found == int32_t(preceding))
            return &pairs[mid];
        if (int32_t(preceding) < found)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

// The record's advance is the face's own, the same before and after the
// glyph is rendered: measuring puts nothing in the glyph cache.
int32_t CFontLX::GetAdvance(uint32_t character)
{
    const int32_t index = FindDrawnGlyph(character);
    return index >= 0 ? glyphs[index]->advance : 0;
}

int32_t CFontLX::GetLineHeight() const
{
    return int32_t(float(lineHeight) * yScale);
}

int32_t CFontLX::GetTextWidth(const uint32_t* text, float spacing)
{
    if (!text)
        return 0;
    int32_t width = 0;
    for (const uint32_t* c = text; *c; ++c) {
        // The width is cut to a whole number after each step. Two advances of 7 at scale 1.5
        // without spacing give 10, then 20, where GetTextWidthN gives 21.
        width = int32_t(float(width) + float(GetAdvance(*c)) * xScale);
        // Spacing goes between characters, not after the last one.
        if (c[1])
            width = int32_t(float(width) + spacing);
    }
    return width;
}

float CFontLX::GetTextWidthN(const uint32_t* text, int32_t count, float spacing)
{
    if (!text || count < 1)
        return 0.0f;
    float width = 0.0f;
    // Stops at the count or at the terminating zero, whichever comes first.
    for (int32_t i = 0; i < count && text[i]; ++i) {
        if (i > 0)
            width += spacing;
        width += float(GetAdvance(text[i])) * xScale;
    }
    return width;
}

int64_t CFontLX::GetTexture() const
{
    // The result is the entry's address when the font has a texture entry, and otherwise a page
    // number.
    if (entry)
        return int64_t(reinterpret_cast<uintptr_t>(entry));
    // The glyph cache's first page, which another font's need may have made smaller.
    return cache.pages.empty() ? page : cache.page;
}
