// Tile words and tilemaps. A tile word names a tile of a tile set (bits
// 0-18, 0 = an empty cell) and how it is drawn: bit 28 mirrors, 29 flips,
// 30 rotates. A tilemap element is width x height words, row by row; the
// words of a tilemap read from the room data lie unaligned in the game data.
#pragma once

#include <cstdint>

class CBackground;
struct CLayerTilemapElement;

constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;
// A tilemap holds at most this many cells.
constexpr int64_t TILEMAP_MAX_CELLS = int64_t(1) << 24;

inline uint32_t Tile_GetIndex(uint32_t tile)
{
    return tile & TILE_INDEX_MASK;
}

// The index is not masked: bits above 18 join the word's flags.
inline uint32_t Tile_SetIndex(uint32_t tile, uint32_t index)
{
    return (tile & ~TILE_INDEX_MASK) | index;
}

inline uint32_t Tile_SetFlag(uint32_t tile, uint32_t flag, bool on)
{
    return on ? tile | flag : tile & ~flag;
}

// The tile set's animation frame for a frame number: truncated toward zero,
// then wrapped into 0 .. frames per tile - 1 (also from below).
int32_t TileSet_WrapFrame(const CBackground* tileSet, double frame);
// Whether the tile set has the tile: index below its tile count.
bool TileSet_HasTile(const CBackground* tileSet, uint32_t index);

bool Tilemap_Contains(const CLayerTilemapElement* tilemap, int32_t x, int32_t y);
// The cell must lie inside the tilemap, which must have its words.
uint32_t Tilemap_GetCell(const CLayerTilemapElement* tilemap, int32_t x, int32_t y);
void Tilemap_SetCell(CLayerTilemapElement* tilemap, int32_t x, int32_t y, uint32_t tile);
void Tilemap_Clear(CLayerTilemapElement* tilemap, uint32_t tile);
// The tile index of a word once the tilemap's mask and the global mask are applied.
uint32_t Tilemap_MaskedIndex(const CLayerTilemapElement* tilemap, uint32_t tile);

// A cleared block of width x height words (each at least 1); above
// TILEMAP_MAX_CELLS the memory manager's failure is reported through the
// error print and the result is null.
uint32_t* Tilemap_NewCells(int32_t width, int32_t height);
// Sizes below 1 become 1; the cells both sizes share keep their words, new
// cells are empty. A refused size leaves the tilemap as it was.
void Tilemap_Resize(CLayerTilemapElement* tilemap, int32_t width, int32_t height);

// The cell under a point of the room, the tilemap standing at its position
// plus its layer's offset (it must have a layer). False outside the tilemap.
bool Tilemap_CellAtPixel(const CLayerTilemapElement* tilemap, const CBackground* tileSet, float px, float py,
                         int32_t* cellX, int32_t* cellY);

// One step of the tilemap's animation at the game speed in frames per second.
void Tilemap_Animate(CLayerTilemapElement* tilemap, double fps);
