// Fonts: glyph records with one texture, which is a region of a texture page
// (fonts of the game data and the built-in fonts), a page that serves as a
// glyph cache (fonts made from font files), or the frames of a sprite.
#pragma once

#include <cstdint>
#include <vector>

struct D3DTexture;
struct TexturePageEntry;
struct FT_FaceRec_;

// One glyph, the same 16 bytes in the game data and in memory; `pairCount`
// kerning pairs (int16 preceding character, int16 amount) follow it, sorted
// by the preceding character.
struct FontGlyph {
    uint16_t character;
    int16_t x;  // -1 with y = -1: a font-file glyph that is not in the cache
    int16_t y;
    int16_t width;  // sprite fonts: the frame index
    int16_t height;  // from the top of the line
    int16_t advance;
    int16_t offset;
    int16_t pairCount;
};
static_assert(sizeof(FontGlyph) == 16);

struct FontKerningPair {
    int16_t character;
    int16_t amount;
};

inline FontKerningPair* FontGlyph_Pairs(FontGlyph* glyph)
{
    return reinterpret_cast<FontKerningPair*>(glyph + 1);
}

// The character drawn for one a font lacks.
constexpr uint32_t FONT_MISSING_GLYPH = 0x25AF;

// The most bytes the glyph caches of all fonts keep together, counting each
// texture twice: on the device and the texels the host keeps beside it.
// Pages are made while they fit; past it a page is reused or freed, one not
// drawn from in this frame first, then the one filled longest ago. A glyph
// larger than the whole budget still gets its own texture, alone.
constexpr int64_t FONT_CACHE_BUDGET = int64_t(512) << 20;
extern int64_t g_FontCacheBudget;
// The bytes the glyph caches of all fonts hold.
int64_t FontCache_Bytes();
// The smallest starting page side that font_texture_page_size takes.
constexpr int32_t FONT_PAGE_MIN_SIDE = 32;

// One texture of the glyph cache: a page packed with glyphs row by row, or
// the own texture of a glyph larger than a page can hold.
struct FontCachePage {
    D3DTexture* texture = nullptr;  // null: a free slot
    int32_t page = -1;  // texture page index
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowX = 0;  // where the next glyph of the current row goes
    int32_t rowY = 0;
    int32_t rowHeight = 0;
    int32_t lastUse = -1;  // frame of the last lookup of one of its glyphs
    int64_t filled = 0;  // when it was made or last emptied, for oldest-first reuse
    int64_t bytes = 0;  // on the device and beside it
    bool own = false;
    std::vector<int32_t> glyphs;  // indexes into the font's glyph table
};

// Rendered glyphs of a font-file font, on pages of `textureWidth` square
// that hold several cells of the face's largest glyph.
struct CFontGlyphCache {
    std::vector<FontCachePage> pages;  // slot 0 is the font's own page
    std::vector<int32_t> slots;  // per glyph: its page slot, -1 not cached, -2 cannot be
    FontGlyph** glyphs = nullptr;  // the font's table
    D3DTexture* texture = nullptr;  // slot 0's
    FT_FaceRec_* face = nullptr;  // owned by the font
    int64_t budget = FONT_CACHE_BUDGET;  // of this font alone, besides the one of all fonts
    int64_t bytes = 0;  // of every page held
    int64_t renders = 0;  // glyphs rendered since the font was made
    int64_t fills = 0;  // pages made or emptied so far: the source of `filled`
    int32_t page = -1;  // slot 0's
    int32_t current = 0;  // the slot being packed
    int32_t cellCount = 0;  // cells of the largest glyph a page holds
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t padX = 0;
    int32_t padY = 0;

    // Makes the first page; false, with a console line, when it cannot be made.
    bool Setup(int32_t width, int32_t height, FT_FaceRec_* fontFace, FontGlyph** table, int32_t glyphCount);
    // Renders glyph `index` into the cache: the slot it went to, or -2 when no page could hold it.
    int32_t Acquire(int32_t index, int32_t frame, bool antialias);
    // Frees every page's texture, after sending the batch when one was drawn from in this frame.
    void FreePages(int32_t frame);
    void Clear();
};

class CFontLX {
public:
    CFontLX();
    // A font-file font; `valid` tells whether the file could be used.
    CFontLX(const char* fileName, float pointSize, bool isBold, bool isItalic, int32_t firstChar, int32_t lastChar);
    virtual ~CFontLX();
    CFontLX(const CFontLX&) = delete;
    CFontLX& operator=(const CFontLX&) = delete;

    // Fills the font from a FONT record of the game data.
    void LoadFromRecord(uint8_t* record);
    // Makes a sprite font: a glyph per frame for the characters of a UTF-8 map.
    void LoadFromSprite(int32_t spriteIndex, const char* map, bool proportional, int32_t separation);

    FontGlyph* GetGlyph(uint32_t character);
    // The same, with the texture page its image is on (-1 when it has none).
    FontGlyph* GetGlyph(uint32_t character, int32_t* texturePage);
    const FontKerningPair* GetKerning(FontGlyph* glyph, uint32_t preceding) const;
    int32_t GetAdvance(uint32_t character);
    int32_t GetLineHeight() const;
    // Zero-terminated UTF-32 texts; no kerning.
    int32_t GetTextWidth(const uint32_t* text, float spacing);
    float GetTextWidthN(const uint32_t* text, int32_t count, float spacing);
    // The texture page entry's address when there is one, else the page index.
    int64_t GetTexture() const;
    void FreeCachePage();

    // One line of zero-terminated UTF-32 text with its top-left at (x, y).
    // Colours are 24-bit (red in the low byte), alpha 0..1; colour 1 is the
    // top-left corner of the line, then clockwise. The transformed routines
    // take scales that already include the font's own, and degrees.
    void DrawText(float x, float y, const uint32_t* text, uint32_t colour, float alpha);
    void DrawTextColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
    void DrawTextSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float charSpacing,
                        float spaceExtra);
    void DrawTextTransformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                             uint32_t colour, float alpha);
    void DrawTextTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    char* faceName = nullptr;
    TexturePageEntry* entry = nullptr;
    FontGlyph** glyphs = nullptr;
    uint8_t* fileData = nullptr;
    CFontGlyphCache cache;
    int32_t fileSize = 0;
    float size = 0.0f;
    int32_t ascenderOffset = 0;
    int32_t ascender = 0;
    int32_t charset = 0;
    int32_t antialias = 0;
    uint32_t first = 0;
    int32_t last = 0;
    int32_t sprite = -1;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t lineHeight = 0;
    int32_t page = -1;
    int32_t glyphCount = 0;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float texelPad = 0.5f;
    bool bold = false;
    bool italic = false;
    bool valid = true;
    // Glyph records this font allocated (and frees), not ones in the game data.
    bool ownsGlyphs = false;
    // An entry made for the font (the built-in fonts), not one of the game data.
    bool ownsEntry = false;

private:
    int32_t FindGlyph(uint32_t character) const;
    // The glyph drawn for a character: its own, else the missing-glyph one; -1 when neither.
    int32_t FindDrawnGlyph(uint32_t character) const;
    bool LoadFreeTypeFace();
};

// The antialias switch of font_add_enable_aa: fonts made afterwards are
// antialiased (3) or not (0).
void Font_SetAddAntialias(bool enabled);
bool Font_GetAddAntialias();
