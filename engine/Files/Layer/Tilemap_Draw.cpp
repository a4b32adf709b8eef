/*
 * Draws the visible cells of a tilemap, or a single tile, out of a tile set's texture. Both entry
 * points first resolve a TileSource, and its perTile flag chooses between writing quads into the
 * vertex batch and calling DrawGeneral tile by tile. On either path TextureTile turns the masked
 * cell word into the number of a tile in the texture, with 0 meaning nothing to draw. The word
 * itself travels on beside that number, because its mirror, flip and rotate bits decide how the
 * tile is laid into its cell.
 */
#include "Files/Layer/Tilemap_Draw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Tilemap.h"

namespace {

constexpr uint32_t kTileWhite = 0xFFFFFFFF;
// The batch is a plain triangle list without indices, so the two corners the triangles share are
// written twice.
constexpr int32_t kTileQuadVertices = 6;

// Where the tile set's tiles lie in its texture: tile t's texels start at
// origin + (its offset in image pixels) x scale.
struct TileSource {
    D3DTexture* texture = nullptr;
    bool perTile = false;  // a trimmed entry: drawn through the background's general draw
    // Origin and scale stay 0 when perTile is set; that path works in image pixels and does not
    // read them.
    float originU = 0.0f, originV = 0.0f;
    float scaleU = 0.0f, scaleV = 0.0f;
};

// A single origin and scale can place every tile only while the stored rectangle covers the whole
// image. Once edges are cut off, a tile may reach into a part that has no texels on the page.
bool EntryTrimmed(const TexturePageEntry* entry)
{
    return entry->x_offset != 0 || entry->y_offset != 0 || entry->crop_width != entry->original_width ||
        entry->crop_height != entry->original_height;
}

// False when the tile set has no texture to draw from.
bool TileSource_Find(const CBackground* tileSet, TileSource* source)
{
    const TexturePageEntry* entry = tileSet->entry;
    // Without an entry the tile set has a texture of its own, found by textureId.
    const TexturePage* page = GR_Texture_GetPage(entry ? GR_TPE_Page(entry) : tileSet->textureId);
    if (!page)
        return false;
    source->texture = page->texture;
    // The image is then the whole texture: the origin stays 0 and one image pixel is one texel.
    if (!entry) {
        source->scaleU = page->inverseWidth;
        source->scaleV = page->inverseHeight;
        return true;
    }
    if (EntryTrimmed(entry)) {
        source->perTile = true;
        return true;
    }
    // Both sizes are divisors below.
    if (entry->original_width <= 0 || entry->original_height <= 0)
        return false;
    source->originU = float(entry->x) * page->inverseWidth;
    source->originV = float(entry->y) * page->inverseHeight;
    // The page may hold the image at another size than the original. With w 512 and original_width
    // 1024 an image pixel is half a texel, so a tile at image pixel 100 starts 50 texels right of
    // entry->x.
    source->scaleU = float(entry->w) / float(entry->original_width) * page->inverseWidth;
    source->scaleV = float(entry->h) / float(entry->original_height) * page->inverseHeight;
    return true;
}

// The top-left corner of texture tile t in the tile set's image.
void TileImageCorner(const TileSetLayout& layout, uint32_t t, int64_t* left, int64_t* top)
{
    // Each tile has a border on both sides, so the step is the tile plus two borders. With 8
    // columns, 16 x 16 tiles and borders of 2, tile 10 is in column 2, row 1: left = 2 * 20 + 2 =
    // 42, top = 1 * 20 + 2 = 22. The sums are 64-bit so that large tile numbers do not overflow.
    const int64_t columns = layout.columns;
    *left = int64_t(t) % columns * (2 * int64_t(layout.borderX) + layout.tileWidth) + layout.borderX;
    *top = int64_t(t) / columns * (2 * int64_t(layout.borderY) + layout.tileHeight) + layout.borderY;
}

// The cell's rectangle at one depth and in one colour. It is the same for every orientation, since
// only the texture coordinates change.
struct TileQuad {
    float x0, y0, x1, y1, z;
    uint32_t colour;
};

// Two triangles (TL, TR, BL) and (BL, TR, BR); mirror swaps the sides of the
// texture, flip its top and bottom, and rotate turns it a quarter clockwise.
void WriteTileQuad(VertexTextured* out, const TileQuad& quad, const TileSource& source, const TileSetLayout& layout,
                   uint32_t t, uint32_t word)
{
    int64_t left, top;
    TileImageCorner(layout, t, &left, &top);
    float uL = source.originU + float(left) * source.scaleU;
    float vT = source.originV + float(top) * source.scaleV;
    float uR = uL + float(layout.tileWidth) * source.scaleU;
    float vB = vT + float(layout.tileHeight) * source.scaleV;
    // Mirror and flip come before the corners are picked for rotation, so they act on the unturned
    // tile and the rotation turns the result.
    if (word & TILE_MIRROR)
        std::swap(uL, uR);
    if (word & TILE_FLIP)
        std::swap(vT, vB);
    const bool rotate = (word & TILE_ROTATE) != 0;
    // Rotated, the top left corner shows the tile's bottom left (uL, vB) and the top right shows
    // its top left (uL, vT), which is a quarter turn clockwise. The rectangle keeps its size, so a
    // tile that is not square is stretched to fill the cell.
    const float tl[2] = {uL, rotate ? vB : vT};
    const float tr[2] = {rotate ? uL : uR, vT};
    const float bl[2] = {rotate ? uR : uL, vB};
    const float br[2] = {uR, rotate ? vT : vB};
    const VertexTextured topLeft = {tl[0], tl[1], quad.colour, quad.x0, quad.y0, quad.z};
    const VertexTextured topRight = {tr[0], tr[1], quad.colour, quad.x1, quad.y0, quad.z};
    const VertexTextured bottomLeft = {bl[0], bl[1], quad.colour, quad.x0, quad.y1, quad.z};
    const VertexTextured bottomRight = {br[0], br[1], quad.colour, quad.x1, quad.y1, quad.z};
    out[0] = topLeft;
    out[1] = topRight;
    out[2] = bottomLeft;
    out[3] = bottomLeft;
    out[4] = topRight;
    out[5] = bottomRight;
}

// The frame-table word of a tile word's index at a frame; 0 (nothing) for
// an empty cell or an index past the tile count.
uint32_t TextureTile(const CBackground* tileSet, uint32_t word, int32_t frame)
{
    const uint32_t index = Tile_GetIndex(word);
    // Tested before the lookup, so the frame table is not asked for an index outside the tile set.
    if (index == 0 || !TileSet_HasTile(tileSet, index))
        return 0;
    return tileSet->GetTileFrame(int32_t(index), frame);
}

// Through the background's general draw: the tile's rectangle of the image,
// placed so that mirrored, flipped and rotated tiles stay in their cell.
void DrawTileGeneral(const CBackground* tileSet, uint32_t t, uint32_t word, float x, float y, uint32_t colour,
                     float alpha)
{
    const TileSetLayout& layout = tileSet->tiles;
    int64_t left, top;
    TileImageCorner(layout, t, &left, &top);
    const bool mirror = (word & TILE_MIRROR) != 0;
    const bool flip = (word & TILE_FLIP) != 0;
    const bool rotate = (word & TILE_ROTATE) != 0;
    const float tw = float(layout.tileWidth);
    const float th = float(layout.tileHeight);
    // A negative scale draws leftwards or upwards from the position, so the position moves to the
    // opposite edge of the cell.
    float offsetX = mirror ? tw : 0.0f;
    float offsetY = flip ? th : 0.0f;
    // The quarter turn carries a point (px, py) to (-py, px). An unflipped tile therefore lies th
    // to the left of the position and needs offsetX = th, while a flipped one already lies to its
    // right. Mirroring likewise puts it tw above, hence offsetY = tw.
    if (rotate) {
        offsetX = flip ? 0.0f : th;
        offsetY = mirror ? tw : 0.0f;
    }
    tileSet->DrawGeneral(float(left), float(top), tw, th, x + offsetX, y + offsetY, mirror ? -1.0f : 1.0f,
                         flip ? -1.0f : 1.0f, rotate ? -90.0f : 0.0f, colour, colour, colour, colour, alpha);
}

// Into 0 .. cells while still floating point; not a number gives 0.
int32_t ClampedCell(float cell, int32_t cells)
{
    // Written as a negated test because every comparison with a NaN is false; cell <= 0 would let
    // it through.
    if (!(cell > 0.0f))
        return 0;
    // The limit is checked before the cast, since converting a float that does not fit an int32_t
    // is undefined.
    return cell < float(cells) ? int32_t(cell) : cells;
}

// The first and end cell of the visible range along one axis.
void VisibleCells(float low, float high, float origin, int32_t size, int32_t cells, int32_t* first, int32_t* end)
{
    // The end lies one past the cell that holds high, hence the added size. With origin 0, size 32
    // and a view from 100 to 400, first is 100 / 32 = 3 and end is 432 / 32 = 13, so cells 3 to 12
    // are drawn, the last covering 384 to 416.
    const float start = std::trunc(origin);
    *first = ClampedCell((low - start) / float(size), cells);
    *end = ClampedCell((high - start + float(size)) / float(size), cells);
}

// The cells that meet the visible area; false when none does.
struct CellRange {
    // The ends are exclusive. DrawCellsExact unpacks the fields by position, so their order must
    // not change.
    int32_t firstColumn, endColumn, firstRow, endRow;
};

// Both ends are clamped to 0 .. cells, so the loops stay inside the tilemap, and a view wholly to
// one side gives first == end and thus false.
bool VisibleRange(const GR_Area& rect, const TileSetLayout& layout, const CLayerTilemapElement* element, float originX,
                  float originY, CellRange* range)
{
    VisibleCells(rect.left, rect.right, originX, layout.tileWidth, element->width, &range->firstColumn,
                 &range->endColumn);
    VisibleCells(rect.top, rect.bottom, originY, layout.tileHeight, element->height, &range->firstRow, &range->endRow);
    return range->endColumn > range->firstColumn && range->endRow > range->firstRow;
}

// Reserves vertices for many cells at once instead of allocating for each tile. The first tile
// that draws triggers the reservation, so a view of empty cells allocates nothing.
void DrawCellsExact(const GR_Area& rect, const CBackground* tileSet, const TileSource& source,
                    const CLayerTilemapElement* element, float originX, float originY, float depth, uint32_t mask)
{
    const TileSetLayout& layout = tileSet->tiles;
    CellRange range;
    if (!VisibleRange(rect, layout, element, originX, originY, &range))
        return;
    const auto [firstColumn, endColumn, firstRow, endRow] = range;
    const int32_t frame = TileSet_WrapFrame(tileSet, element->animationFrame);
    const int64_t capacity = VertexBuilder_GetMaxVertices() / kTileQuadVertices;
    // Cells from the current one to the end. It is lowered in the loop's step, so skipped empty
    // cells count as well.
    int64_t remaining = int64_t(endRow - firstRow) * (endColumn - firstColumn);
    int64_t reserved = 0;
    VertexTextured* out = nullptr;
    TileQuad quad{0, 0, 0, 0, depth, kTileWhite};
    for (int32_t row = firstRow; row < endRow; ++row) {
        // Worked out from the row number rather than added up row by row, so rounding errors do
        // not accumulate.
        quad.y0 = originY + float(row) * float(layout.tileHeight);
        quad.y1 = quad.y0 + float(layout.tileHeight);
        for (int32_t column = firstColumn; column < endColumn; ++column, --remaining) {
            const uint32_t word = Tilemap_GetCell(element, column, row) & mask;
            const uint32_t t = TextureTile(tileSet, word, frame);
            if (t == 0)
                continue;
            // Also reached when a full reservation is used up. With 2000 cells and a capacity of
            // 1000, the first takes 1000, and the next takes whatever remains by then, up to 1000.
            // A tile uses one place and there are never more tiles than remaining cells, so the
            // last reservation cannot run short.
            if (reserved == 0) {
                reserved = std::min(remaining, capacity);
                out = static_cast<VertexTextured*>(VertexBuilder_Allocate(
                    PRIM_TRIANGLELIST, source.texture, VFORMAT_TEXTURED, int32_t(reserved * kTileQuadVertices)));
            }
            quad.x0 = originX + float(column) * float(layout.tileWidth);
            quad.x1 = quad.x0 + float(layout.tileWidth);
            WriteTileQuad(out, quad, source, layout, t, word);
            out += kTileQuadVertices;
            --reserved;
        }
    }
    // Empty cells leave places unwritten, which must not be drawn. If 100 cells were reserved and
    // 70 drew, 30 * 6 = 180 vertices go back. Only the last reservation can have any left, as a
    // new one starts at 0.
    if (reserved > 0)
        VertexBuilder_Unreserve(int32_t(reserved * kTileQuadVertices));
}

// The cells that meet the visible area, at the depth given: a tile draws
// only inside its own cell.
void DrawCellsPerTile(const GR_Area& rect, const CBackground* tileSet, const CLayerTilemapElement* element,
                      float originX, float originY, float depth, uint32_t mask)
{
    const TileSetLayout& layout = tileSet->tiles;
    CellRange range;
    if (!VisibleRange(rect, layout, element, originX, originY, &range))
        return;
    const int32_t frame = TileSet_WrapFrame(tileSet, element->animationFrame);
    // DrawGeneral has no depth parameter, so the depth goes through the global and is put back
    // after the loop; an early return in between would leave it changed.
    const float savedDepth = g_DrawDepth;
    g_DrawDepth = depth;
    for (int32_t row = range.firstRow; row < range.endRow; ++row) {
        for (int32_t column = range.firstColumn; column < range.endColumn; ++column) {
            const uint32_t word = Tilemap_GetCell(element, column, row) & mask;
            const uint32_t t = TextureTile(tileSet, word, frame);
            if (t != 0)
                DrawTileGeneral(tileSet, t, word, originX + float(column) * float(layout.tileWidth),
                                originY + float(row) * float(layout.tileHeight), kTileWhite, 1.0f);
        }
    }
    g_DrawDepth = savedDepth;
}

}  // namespace

void DrawTilemapElement(const GR_Area& rect, CLayer* layer, CLayerTilemapElement* element, float x, float y,
                        float depth)
{
    const CBackground* tileSet = Background_Get(element->tileSet);
    TileSource source;
    // The order matters: TileSource_Find reads the tile set without testing it for null.
    if (!tileSet || tileSet->tiles.tileCount <= 0 || !element->tileData || !TileSource_Find(tileSet, &source))
        return;
    // With a layer, the x, y and depth arguments are ignored.
    const float originX = layer ? element->x + layer->x : x;
    const float originY = layer ? element->y + layer->y : y;
    const float z = layer ? g_DrawDepth : depth;
    // The mask covers the whole word, so it can remove orientation bits and also change the index,
    // down to 0 for an empty cell.
    const uint32_t mask = element->tileMask & Tilemap_GlobalMask;
    if (source.perTile)
        DrawCellsPerTile(rect, tileSet, element, originX, originY, z, mask);
    else
        DrawCellsExact(rect, tileSet, source, element, originX, originY, z, mask);
}

void DrawTile(const GR_Area* rect, const CBackground* tileSet, uint32_t tile, int32_t frame, float x, float y,
              float depth)
{
    TileSource source;
    if (!rect || !tileSet || tileSet->tiles.tileCount <= 0 || !TileSource_Find(tileSet, &source))
        return;
    if (source.perTile)
        tile &= Tilemap_GlobalMask;
    const uint32_t t = TextureTile(tileSet, tile, TileSet_WrapFrame(tileSet, frame));
    if (t == 0)
        return;
    // Alpha goes into the top byte: colour 0x0000FF with an alpha byte of 0x80 gives 0x800000FF.
    const uint32_t colour = (GR_Draw_GetColour() & 0xFFFFFF) | (Colour_AlphaToByte(GR_Draw_GetAlpha()) << 24);
    if (source.perTile) {
        const float savedDepth = g_DrawDepth;
        g_DrawDepth = depth;
        DrawTileGeneral(tileSet, t, tile, x, y, colour, GR_Draw_GetAlpha());
        g_DrawDepth = savedDepth;
        return;
    }
    const TileSetLayout& layout = tileSet->tiles;
    const TileQuad quad{x, y, x + float(layout.tileWidth), y + float(layout.tileHeight), depth, colour};
    // Exactly one tile is reserved and written, so nothing has to be given back. An empty tile has
    // already returned above.
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLELIST, source.texture, VFORMAT_TEXTURED, kTileQuadVertices));
    WriteTileQuad(out, quad, source, layout, t, tile);
}
