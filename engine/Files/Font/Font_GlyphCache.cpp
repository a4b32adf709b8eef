// The glyph cache of a font-file font: glyphs are rendered once and packed
// row by row into square pages; a glyph too large for a page gets a texture
// of its own, of its size. Pages are made while the bytes of all fonts' caches
// stay within one budget; past it a page is emptied for reuse or freed, of
// this font or another, one not drawn from in this frame first, then the one
// filled longest ago, without any search among glyphs. A lookup only stamps
// the glyph's page with the frame. Pages hold one byte of coverage a texel,
// sampled as white with the coverage as alpha.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "Files/Font/Font.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Console.h"

int64_t g_FontCacheBudget = FONT_CACHE_BUDGET;

namespace {

constexpr int32_t kCellPad = 2;

// Every cache with pages, for the room one font needs to come from another.
std::vector<CFontGlyphCache*> g_Caches;
int64_t g_CacheBytes = 0;
// The source of every page's `filled`, so that pages of two fonts compare.
int64_t g_CacheFills = 0;

int32_t FontGlyphCache_Round26(FT_Pos value)
{
    return int32_t((value + 63) >> 6);
}

// The bytes a texture of this size takes: its one-byte texels on the device
// and the copy the host keeps.
int64_t GlyphCache_TextureBytes(int32_t width, int32_t height)
{
    return 2 * int64_t(width) * height;
}

void Cache_Unregister(CFontGlyphCache* cache)
{
    std::erase(g_Caches, cache);
}

uint8_t* Page_Texel(const FontCachePage& page, int32_t x, int32_t y)
{
    return page.texture->pixels + int64_t(y) * page.texture->width + x;
}

uint8_t Bitmap_Alpha(const FT_Bitmap& bitmap, int32_t x, int32_t y)
{
    const unsigned char* row = bitmap.buffer + int64_t(y) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        return row[x];
    return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
}

// The bitmap with its top-left at (x, y) of a page whose texels there are clear.
void Page_Write(const FontCachePage& page, int32_t x, int32_t y, const FT_Bitmap& bitmap)
{
    for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
        uint8_t* out = Page_Texel(page, x, y + row);
        for (int32_t column = 0; column < int32_t(bitmap.width); ++column)
            out[column] = Bitmap_Alpha(bitmap, column, row);
    }
}

void Page_ClearTexels(const FontCachePage& page)
{
    std::fill_n(page.texture->pixels, int64_t(page.texture->width) * page.texture->height, uint8_t(0));
}

// A place of width x height texels in the page's rows, or false when it is full.
bool Page_Place(FontCachePage* page, int32_t width, int32_t height, int32_t* x, int32_t* y)
{
    if (page->own || !page->texture)
        return false;
    if (page->rowX + width + kCellPad > page->width) {
        page->rowX = kCellPad;
        page->rowY += page->rowHeight + kCellPad;
        page->rowHeight = 0;
    }
    if (page->rowX + width + kCellPad > page->width || page->rowY + height + kCellPad > page->height)
        return false;
    *x = page->rowX;
    *y = page->rowY;
    page->rowX += width + kCellPad;
    page->rowHeight = std::max(page->rowHeight, height);
    return true;
}

// What FT_Load_Glyph and FT_Render_Glyph gave; null bitmap when either failed.
struct GlyphBitmap {
    const FT_Bitmap* bitmap = nullptr;
    int32_t top = 0;
};

GlyphBitmap Glyph_Render(FT_Face face, FontGlyph* glyph, bool antialias)
{
    const FT_Error loaded = FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->character), FT_LOAD_DEFAULT);
    FT_GlyphSlot slot = face->glyph;
    if (loaded != 0 || FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        return {};
    const int32_t top = std::max(0, FontGlyphCache_Round26(face->size->metrics.ascender - slot->metrics.horiBearingY));
    glyph->width = int16_t(slot->bitmap.width);
    glyph->advance = int16_t(FontGlyphCache_Round26(slot->metrics.horiAdvance));
    glyph->offset = int16_t(FontGlyphCache_Round26(slot->metrics.horiBearingX));
    glyph->height = int16_t(top + int32_t(slot->bitmap.rows));
    const bool drawable = slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ||
        slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    return {drawable ? &slot->bitmap : nullptr, top};
}

void Page_Report(int32_t width, int32_t height)
{
    g_pDebugConsole->Output("FreeType :: unable to make a glyph cache page of %d x %d\n", width, height);
}

// A clear texture of at least width x height texels entered as a page, or
// false when the device cannot make one that large.
bool Page_Make(FontCachePage* page, int32_t width, int32_t height)
{
    if (width > g_MaxTextureSize || height > g_MaxTextureSize)
        return false;
    // The creation flags go shifted down by three.
    const int32_t index = GR_Texture_Create(width, height, false, TEXCREATE_EXACT >> 3, TEXKIND_A8);
    D3DTexture* texture = GR_Texture_Get(index);
    if (!texture || !texture->pixels || texture->width < width || texture->height < height) {
        GR_Texture_Free(index);
        return false;
    }
    page->texture = texture;
    page->page = index;
    page->width = width;
    page->height = height;
    page->bytes = GlyphCache_TextureBytes(texture->width, texture->height);
    page->rowX = kCellPad;
    page->rowY = kCellPad;
    page->rowHeight = 0;
    page->lastUse = -1;
    Page_ClearTexels(*page);
    return true;
}

// Flushes the batch first when the page was drawn from in this frame, since
// vertices already queued may still sample it; then its glyphs leave the cache.
void Cache_Empty(CFontGlyphCache* cache, FontCachePage* page, int32_t frame)
{
    if (page->lastUse == frame)
        VertexBuilder_Flush();
    for (int32_t index : page->glyphs) {
        cache->glyphs[index]->x = -1;
        cache->glyphs[index]->y = -1;
        cache->slots[size_t(index)] = -1;
    }
    page->glyphs.clear();
}

void Cache_Free(CFontGlyphCache* cache, int32_t slot, int32_t frame)
{
    FontCachePage& page = cache->pages[size_t(slot)];
    Cache_Empty(cache, &page, frame);
    GR_Texture_Free(page.page);
    cache->bytes -= page.bytes;
    g_CacheBytes -= page.bytes;
    page = FontCachePage();
}

bool Cache_Fits(const CFontGlyphCache& cache, int64_t bytes)
{
    return cache.bytes + bytes <= cache.budget && g_CacheBytes + bytes <= g_FontCacheBudget;
}

// Gives up a page's bytes: a later page is freed; a font's first page, which
// the font keeps, is made again at the smallest size.
void Cache_GiveUp(CFontGlyphCache* cache, int32_t slot, int32_t frame)
{
    if (slot > 0) {
        Cache_Free(cache, slot, frame);
        return;
    }
    FontCachePage& first = cache->pages[0];
    const bool current = cache->current == 0;
    Cache_Free(cache, 0, frame);
    if (!Page_Make(&first, FONT_PAGE_MIN_SIDE, FONT_PAGE_MIN_SIDE)) {
        Page_Report(FONT_PAGE_MIN_SIDE, FONT_PAGE_MIN_SIDE);
        first = FontCachePage();
    } else {
        first.filled = ++g_CacheFills;
        cache->bytes += first.bytes;
        g_CacheBytes += first.bytes;
    }
    cache->page = first.page;
    cache->texture = first.texture;
    if (current)
        cache->current = 0;
}

// Whether giving the page up would free bytes: a first page at the smallest
// size would be made again as it is.
bool Cache_Shrinkable(const FontCachePage& page, int32_t slot)
{
    return page.texture && (slot > 0 || page.width > FONT_PAGE_MIN_SIDE || page.height > FONT_PAGE_MIN_SIDE);
}

// A page to give up for room, and while all fonts' budget is what is short,
// of another font too; this cache's first page also when it is emptied for
// reuse; one not drawn from in this frame first, then the one filled longest ago.
struct CachePlace {
    CFontGlyphCache* cache = nullptr;
    int32_t slot = -1;
};

CachePlace Cache_Victim(CFontGlyphCache* asking, bool reuse, bool othersToo, int32_t frame)
{
    CachePlace found;
    const FontCachePage* best = nullptr;
    for (CFontGlyphCache* cache : g_Caches) {
        if (cache != asking && !othersToo)
            continue;
        for (size_t i = 0; i < cache->pages.size(); ++i) {
            const FontCachePage& page = cache->pages[i];
            const bool reusable = cache == asking && reuse && page.width == cache->textureWidth &&
                page.height == cache->textureHeight;
            if (!Cache_Shrinkable(page, int32_t(i)) || (i == 0 && cache == asking && reuse && !reusable))
                continue;
            const bool idle = page.lastUse != frame;
            const bool bestIdle = best && best->lastUse != frame;
            if (!best || idle > bestIdle || (idle == bestIdle && page.filled < best->filled)) {
                best = &page;
                found = {cache, int32_t(i)};
            }
        }
    }
    return found;
}

int32_t Cache_FreeSlot(CFontGlyphCache* cache)
{
    for (size_t i = 1; i < cache->pages.size(); ++i)
        if (!cache->pages[i].texture)
            return int32_t(i);
    cache->pages.emplace_back();
    return int32_t(cache->pages.size()) - 1;
}

// A new texture in a free slot; -2 after one console line when it cannot be made.
int32_t Cache_Make(CFontGlyphCache* cache, int32_t width, int32_t height, bool own)
{
    const int32_t slot = Cache_FreeSlot(cache);
    FontCachePage& page = cache->pages[size_t(slot)];
    if (!Page_Make(&page, width, height)) {
        page = FontCachePage();
        Page_Report(width, height);
        return -2;
    }
    page.own = own;
    page.filled = ++g_CacheFills;
    ++cache->fills;
    cache->bytes += page.bytes;
    g_CacheBytes += page.bytes;
    return slot;
}

// An empty page of the cache's size: a new one while the budgets allow, else
// one given up for room, emptied when it is a page of this cache's size and
// freed otherwise. Once the device refuses a page the cache's budget shrinks
// to the pages it holds, which then turn over.
int32_t Cache_FreshPage(CFontGlyphCache* cache, int32_t frame)
{
    const int64_t pageBytes = GlyphCache_TextureBytes(cache->textureWidth, cache->textureHeight);
    for (;;) {
        const bool own = cache->bytes + pageBytes <= cache->budget;
        const CachePlace victim = Cache_Victim(cache, true, own, frame);
        if (Cache_Fits(*cache, pageBytes) || !victim.cache) {
            const int32_t made = Cache_Make(cache, cache->textureWidth, cache->textureHeight, false);
            if (made >= 0 || !victim.cache)
                return made;
            cache->budget = cache->bytes;
            continue;
        }
        FontCachePage& page = victim.cache->pages[size_t(victim.slot)];
        if (victim.cache != cache || page.own || page.width != cache->textureWidth ||
            page.height != cache->textureHeight) {
            Cache_GiveUp(victim.cache, victim.slot, frame);
            continue;
        }
        Cache_Empty(cache, &page, frame);
        Page_ClearTexels(page);
        GR_D3D_UpdateTextureRegion(page.texture, 0, 0, page.width, page.height);
        page.rowX = kCellPad;
        page.rowY = kCellPad;
        page.rowHeight = 0;
        page.filled = ++g_CacheFills;
        ++cache->fills;
        return victim.slot;
    }
}

// A texture of a glyph's own, after giving up pages for room until it fits
// the budgets or none is left to give up.
int32_t Cache_OwnPage(CFontGlyphCache* cache, int32_t width, int32_t height, int32_t frame)
{
    const int64_t ownBytes = GlyphCache_TextureBytes(width, height);
    while (!Cache_Fits(*cache, ownBytes)) {
        const CachePlace victim = Cache_Victim(cache, false, cache->bytes + ownBytes <= cache->budget, frame);
        if (!victim.cache)
            break;
        Cache_GiveUp(victim.cache, victim.slot, frame);
    }
    return Cache_Make(cache, width, height, true);
}

}  // namespace

int64_t FontCache_Bytes()
{
    return g_CacheBytes;
}

bool CFontGlyphCache::Setup(int32_t width, int32_t height, FT_FaceRec_* fontFace, FontGlyph** table, int32_t glyphCount)
{
    face = fontFace;
    glyphs = table;
    budget = g_FontCacheBudget;
    padX = kCellPad;
    padY = kCellPad;
    const FT_Size_Metrics& metrics = face->size->metrics;
    cellWidth = FontGlyphCache_Round26(metrics.max_advance);
    cellHeight = FontGlyphCache_Round26(metrics.height * 9 / 8);
    const int64_t across = (width - 2 * padX) / (cellWidth + padX);
    const int64_t down = (height - 2 * padY) / (cellHeight + padY);
    cellCount = int32_t(std::clamp<int64_t>(across * down, 0, INT32_MAX));
    // The first page takes its room from the other fonts' pages.
    const int64_t firstBytes = GlyphCache_TextureBytes(width, height);
    while (g_CacheBytes + firstBytes > g_FontCacheBudget) {
        const CachePlace victim = Cache_Victim(this, false, true, g_Frame.roomFrameCounter);
        if (!victim.cache)
            break;
        Cache_GiveUp(victim.cache, victim.slot, g_Frame.roomFrameCounter);
    }
    pages.assign(1, FontCachePage());
    if (!Page_Make(&pages[0], width, height)) {
        pages.clear();
        Page_Report(width, height);
        return false;
    }
    pages[0].filled = ++g_CacheFills;
    ++fills;
    bytes = pages[0].bytes;
    g_CacheBytes += bytes;
    g_Caches.push_back(this);
    current = 0;
    texture = pages[0].texture;
    page = pages[0].page;
    textureWidth = width;
    textureHeight = height;
    slots.assign(size_t(glyphCount), -1);
    return true;
}

int32_t CFontGlyphCache::Acquire(int32_t index, int32_t frame, bool antialias)
{
    FontGlyph* glyph = glyphs[index];
    const GlyphBitmap rendered = Glyph_Render(face, glyph, antialias);
    ++renders;
    const int32_t width = std::max<int32_t>(glyph->width, 0);
    const int32_t height = std::max<int32_t>(glyph->height, 0);
    int32_t x = 0;
    int32_t y = 0;
    int32_t slot = current;
    if (width + 2 * padX > textureWidth || height + 2 * padY > textureHeight) {
        slot = Cache_OwnPage(this, width + 2 * padX, height + 2 * padY, frame);
        x = padX;
        y = padY;
    } else if (!Page_Place(&pages[size_t(current)], width, height, &x, &y)) {
        slot = Cache_FreshPage(this, frame);
        if (slot >= 0) {
            current = slot;
            Page_Place(&pages[size_t(slot)], width, height, &x, &y);
        }
    }
    slots[size_t(index)] = slot;
    if (slot < 0)
        return slot;
    FontCachePage& target = pages[size_t(slot)];
    target.glyphs.push_back(index);
    glyph->x = int16_t(x);
    glyph->y = int16_t(y);
    if (rendered.bitmap) {
        Page_Write(target, x, y + rendered.top, *rendered.bitmap);
        GR_D3D_UpdateTextureRegion(target.texture, x, y + rendered.top, int32_t(rendered.bitmap->width),
                                   int32_t(rendered.bitmap->rows));
    }
    return slot;
}

void CFontGlyphCache::FreePages(int32_t frame)
{
    // Vertices queued in this frame may still sample a page that goes.
    if (std::any_of(pages.begin(), pages.end(),
                    [&](const FontCachePage& cached) { return cached.texture && cached.lastUse == frame; }))
        VertexBuilder_Flush();
    for (FontCachePage& cached : pages)
        if (cached.texture)
            GR_Texture_Free(cached.page);
    pages.clear();
    slots.clear();
    g_CacheBytes -= bytes;
    bytes = 0;
    page = -1;
    texture = nullptr;
    Cache_Unregister(this);
}

void CFontGlyphCache::Clear()
{
    g_CacheBytes -= bytes;
    bytes = 0;
    Cache_Unregister(this);
    pages.clear();
    slots.clear();
    page = -1;
    texture = nullptr;
    cellCount = 0;
}
