/*
 * Reads, writes, resizes and animates the grid of tile words behind a tilemap element, and answers
 * questions about tile sets. Cell access goes through one address calculation and copies bytes,
 * because the words may lie unaligned in the game data. Callers check the position with
 * Tilemap_Contains or Tilemap_CellAtPixel first, as the cell functions do not. Resizing replaces
 * the words with a block the element owns.
 */
#include "Files/Layer/Tilemap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "Files/Layer/Layer.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

uint8_t* TilemapCellAddress(const CLayerTilemapElement* tilemap, int32_t x, int32_t y)
{
    // In a tilemap 10 cells wide, cell (3, 2) is word 23, at byte 92. The index is computed in 64
    // bits.
    return reinterpret_cast<uint8_t*>(tilemap->tileData) + 4 * (int64_t(y) * tilemap->width + x);
}

}  // namespace

int32_t TileSet_WrapFrame(const CBackground* tileSet, double frame)
{
    const double frames = double(tileSet->tiles.framesPerTile);
    if (!std::isfinite(frame) || frames < 1.0)
        return 0;
    // With 4 frames, -1.5 truncates to -1, fmod keeps the sign and gives -1, and adding 4 yields
    // frame 3.
    double wrapped = std::fmod(std::trunc(frame), frames);
    if (wrapped < 0.0)
        wrapped += frames;
    return int32_t(wrapped);
}

bool TileSet_HasTile(const CBackground* tileSet, uint32_t index)
{
    // Compared in 64 bits, so a large unsigned index is not taken for a negative number.
    return int64_t(index) < int64_t(tileSet->tiles.tileCount);
}

bool Tilemap_Contains(const CLayerTilemapElement* tilemap, int32_t x, int32_t y)
{
    return x >= 0 && x < tilemap->width && y >= 0 && y < tilemap->height;
}

uint32_t Tilemap_GetCell(const CLayerTilemapElement* tilemap, int32_t x, int32_t y)
{
    uint32_t tile;
    memcpy(&tile, TilemapCellAddress(tilemap, x, y), 4);
    return tile;
}

void Tilemap_SetCell(CLayerTilemapElement* tilemap, int32_t x, int32_t y, uint32_t tile)
{
    memcpy(TilemapCellAddress(tilemap, x, y), &tile, 4);
}

void Tilemap_Clear(CLayerTilemapElement* tilemap, uint32_t tile)
{
    for (int32_t y = 0; y < tilemap->height; ++y)
        for (int32_t x = 0; x < tilemap->width; ++x)
            Tilemap_SetCell(tilemap, x, y, tile);
}

uint32_t Tilemap_MaskedIndex(const CLayerTilemapElement* tilemap, uint32_t tile)
{
    return Tile_GetIndex(tile & tilemap->tileMask & Tilemap_GlobalMask);
}

uint32_t* Tilemap_NewCells(int32_t width, int32_t height)
{
    const int64_t cells = int64_t(width) * int64_t(height);
    if (width < 1 || height < 1)
        return nullptr;
    // 4096 x 4096 cells is exactly the limit and still allowed; 4097 x 4096 is refused.
    if (cells > TILEMAP_MAX_CELLS) {
        Error_Print("Memory allocation failed: Attempting to allocate %llu bytes\n",
                    static_cast<unsigned long long>(cells) * 4);
        return nullptr;
    }
    return static_cast<uint32_t*>(LX_ALLOC(uint64_t(cells) * 4, true));
}

void Tilemap_Resize(CLayerTilemapElement* tilemap, int32_t width, int32_t height)
{
    if (width == tilemap->width && height == tilemap->height)
        return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Allocated before the old words are freed, so a refused size loses nothing.
    uint32_t* cells = Tilemap_NewCells(width, height);
    if (!cells)
        return;
    if (tilemap->tileData) {
        // Rows are copied one by one because the row length changes: going from 4 x 3 to 6 x 2
        // copies 2 rows of 4 words each.
        const int32_t rows = std::min(height, tilemap->height);
        const int32_t columns = std::min(width, tilemap->width);
        for (int32_t y = 0; y < rows; ++y)
            memcpy(cells + int64_t(y) * width, TilemapCellAddress(tilemap, 0, y), 4 * uint64_t(std::max(columns, 0)));
    }
    // Words that lie in the game data are not the element's to free.
    if (tilemap->tileDataOwned)
        MemoryManager_Free(tilemap->tileData);
    tilemap->tileData = cells;
    tilemap->tileDataOwned = true;
    tilemap->width = width;
    tilemap->height = height;
}

bool Tilemap_CellAtPixel(const CLayerTilemapElement* tilemap, const CBackground* tileSet, float px, float py,
                         int32_t* cellX, int32_t* cellY)
{
    const float tileWidth = float(tileSet->tiles.tileWidth);
    const float tileHeight = float(tileSet->tiles.tileHeight);
    // With tiles 16 wide, a point 40 to the right of the tilemap's left edge falls in column 2.
    const float dx = px - (tilemap->x + tilemap->layer->x);
    const float dy = py - (tilemap->y + tilemap->layer->y);
    // Written so that a point that is not a number lies outside.
    if (!(dx >= 0.0f && dx < tileWidth * float(tilemap->width) && dy >= 0.0f &&
          dy < tileHeight * float(tilemap->height)))
        return false;
    *cellX = int32_t(std::floor((1.0f / tileWidth) * dx));
    *cellY = int32_t(std::floor((1.0f / tileHeight) * dy));
    return true;
}

void Tilemap_Animate(CLayerTilemapElement* tilemap, double fps)
{
    const CBackground* tileSet = Background_Get(tilemap->tileSet);
    // Without a frame time, a game speed or frames the frame would not be a number.
    if (!tileSet || tileSet->tiles.frameTime <= 0 || fps == 0.0 || tileSet->tiles.framesPerTile < 1)
        return;
    // The frame time counts in millionths of a second: 100000 at 60 frames per second advances the
    // animation by one sixth of a frame. The fraction is kept between steps.
    const double step = 1000000.0 / double(tileSet->tiles.frameTime) / fps;
    tilemap->animationFrame = float(
        std::fmod(double(tilemap->animationFrame) + step, double(tileSet->tiles.framesPerTile)));
}
