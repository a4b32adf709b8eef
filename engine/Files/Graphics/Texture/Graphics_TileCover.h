// Which tiles of a tiling can show in the current target. A tile smaller
// than a pixel shows only where it holds a pixel's centre, so a tiling of
// more tiles than the target has pixels is drawn as the tiles that hold one:
// the same pixels, at a cost bounded by the pixels rather than the tiles.
#pragma once

#include <cstdint>
#include <vector>

// A grid of columns x rows cells: cell (row, column) spans step x step from
// (left + column * stepX, top + row * stepY), in drawing coordinates.
struct TileGrid {
    float left, top;
    float stepX, stepY;
    int64_t columns, rows;
};

// The pixels whose centres the tiles may hold: the viewport within the
// current target. 0 without a device.
int64_t TileCover_PixelCount();

// Sets tiles to the cells (row * columns + column, ascending, each once)
// whose quads can cover the centre of a pixel of the current target once the
// device has rounded their corners. False, with tiles left as they are, when
// drawing coordinates do not reach the target through an invertible flat
// mapping.
bool TileCover_Select(const TileGrid& grid, std::vector<int64_t>* tiles);
