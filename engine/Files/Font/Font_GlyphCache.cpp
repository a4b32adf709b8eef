// The glyph cache of a font-file font: a page cut into cells, each cell
// holding one rendered glyph. The cell assigned longest ago is reused next,
// without any search; a lookup only stamps its cell with the frame.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "Files/Font/Font.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kClearTexel = 0x00FFFFFF;
constexpr int32_t kCellPad = 2;

int32_t FontGlyphCache_Round26(FT_Pos value)
{
    return int32_t((value + 63) >> 6);
}

// The part of a rectangle inside both the page and the cell.
struct Span {
    int32_t x0, y0, x1, y1;
};

Span Cell_Span(const CFontGlyphCache& cache, const FontCacheCell& cell)
{
    return {std::max(cell.x, 0), std::max(cell.y, 0), std::min(cell.x + cache.cellWidth, cache.textureWidth),
            std::min(cell.y + cache.cellHeight, cache.textureHeight)};
}

uint32_t* Texel(const CFontGlyphCache& cache, int32_t x, int32_t y)
{
    return reinterpret_cast<uint32_t*>(cache.texture->pixels) + int64_t(y) * cache.textureWidth + x;
}

void Cell_Clear(const CFontGlyphCache& cache, const FontCacheCell& cell)
{
    const Span span = Cell_Span(cache, cell);
    for (int32_t y = span.y0; y < span.y1; ++y)
        std::fill(Texel(cache, span.x0, y), Texel(cache, span.x0, y) + std::max(span.x1 - span.x0, 0), kClearTexel);
}

uint8_t Bitmap_Alpha(const FT_Bitmap& bitmap, int32_t x, int32_t y)
{
    const unsigned char* row = bitmap.buffer + int64_t(y) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        return row[x];
    return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
}

// The bitmap's top row at the cell's row `top`, clipped to the cell: a glyph
// may be wider or taller than the cells its face's metrics promise.
void Cell_Write(const CFontGlyphCache& cache, const FontCacheCell& cell, const FT_Bitmap& bitmap, int32_t top)
{
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return;
    const Span span = Cell_Span(cache, cell);
    for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
        const int32_t y = cell.y + top + row;
        if (y < span.y0 || y >= span.y1)
            continue;
        for (int32_t column = 0; column < int32_t(bitmap.width); ++column) {
            const int32_t x = cell.x + column;
            if (x < span.x0 || x >= span.x1)
                continue;
            *Texel(cache, x, y) = kClearTexel | (uint32_t(Bitmap_Alpha(bitmap, column, row)) << 24);
        }
    }
}

}  // namespace

bool CFontGlyphCache::Setup(int32_t width, int32_t height, FT_FaceRec_* fontFace, int32_t mostCells)
{
    face = fontFace;
    padX = kCellPad;
    padY = kCellPad;
    const FT_Size_Metrics& metrics = face->size->metrics;
    cellWidth = FontGlyphCache_Round26(metrics.max_advance);
    cellHeight = FontGlyphCache_Round26(metrics.height * 9 / 8);
    const int64_t across = (width - 2 * padX) / (cellWidth + padX);
    const int64_t down = (height - 2 * padY) / (cellHeight + padY);
    cellCount = int32_t(std::clamp<int64_t>(std::min<int64_t>(across * down, mostCells), 1, INT32_MAX));
    page = GR_Texture_Create(width, height, false, 0, TEXKIND_RGBA8);
    texture = GR_Texture_Get(page);
    if (!texture || !texture->pixels)
        return false;
    textureWidth = width;
    textureHeight = height;
    std::fill(reinterpret_cast<uint32_t*>(texture->pixels),
              reinterpret_cast<uint32_t*>(texture->pixels) + int64_t(width) * height, kClearTexel);
    int32_t x = padX;
    int32_t y = padY;
    for (int32_t i = 0; i < cellCount; ++i) {
        auto* cell = static_cast<FontCacheCell*>(LX_ALLOC(sizeof(FontCacheCell), true));
        cell->x = x;
        cell->y = y;
        cell->previous = tail;
        if (tail)
            tail->next = cell;
        else
            head = cell;
        tail = cell;
        x += cellWidth + padX;
        if (x > width - cellWidth) {
            x = padX;
            y += cellHeight + padY;
        }
    }
    return true;
}

FontCacheCell* CFontGlyphCache::Acquire(FontGlyph* glyph, int32_t frame, bool antialias)
{
    FontCacheCell* cell = tail;
    if (cell != head) {
        tail = cell->previous;
        tail->next = nullptr;
        cell->previous = nullptr;
        cell->next = head;
        head->previous = cell;
        head = cell;
    }
    if (cell->glyph) {
        // Vertices queued in this frame may still sample the glyph that goes.
        if (cell->lastUse == frame)
            VertexBuilder_Flush();
        cell->glyph->x = -1;
        cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    glyph->x = int16_t(cell->x);
    glyph->y = int16_t(cell->y);
    Cell_Clear(*this, *cell);
    const FT_Error loaded = FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph->character), FT_LOAD_DEFAULT);
    FT_GlyphSlot slot = face->glyph;
    if (loaded == 0 && FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const int32_t top = std::max(0,
                                     FontGlyphCache_Round26(face->size->metrics.ascender - slot->metrics.horiBearingY));
        glyph->width = int16_t(slot->bitmap.width);
        glyph->advance = int16_t(FontGlyphCache_Round26(slot->metrics.horiAdvance));
        glyph->offset = int16_t(FontGlyphCache_Round26(slot->metrics.horiBearingX));
        glyph->height = int16_t(top + int32_t(slot->bitmap.rows));
        Cell_Write(*this, *cell, slot->bitmap, top);
    }
    GR_D3D_UpdateTextureRegion(texture, cell->x, cell->y, cellWidth, cellHeight);
    return cell;
}

void CFontGlyphCache::Clear()
{
    for (FontCacheCell* cell = head; cell;) {
        FontCacheCell* next = cell->next;
        MemoryManager_Free(cell);
        cell = next;
    }
    head = nullptr;
    tail = nullptr;
    page = -1;
    texture = nullptr;
    cellCount = 0;
}
