// Which tiles of a tiling can show in the current target. A tile smaller
// than a pixel shows only where it holds a pixel's centre, so a tiling of
// more tiles than the target has pixels is drawn as the tiles that hold one:
// the same pixels, at a cost bounded by the pixels rather than the tiles.
#pragma once

#include <cstdint>
#include <vector>

// Off, tilings draw every tile: the tests compare the pixels of the two.
extern bool g_TileCoverOn;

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

// A pixel of the target that is drawn as a quad of its own: its corners
// (top-left, top-right, bottom-right, bottom-left) and its centre in drawing
// coordinates, and the cell under its centre.
struct TilePixel {
    float corners[4][2];
    double x, y;
    int64_t cell;
};

// What of a tiling can show in the current target: the cells (row * columns
// + column, ascending, each once) whose quads can cover the centre of a pixel
// once the device has rounded their corners; and, where slanted cells are too
// small for the rounding to be told, the pixels, each to show the cell under
// its centre.
struct TileCover {
    std::vector<int64_t> cells;
    std::vector<TilePixel> pixels;
};

// False, with the cover left as it is, when drawing coordinates do not reach
// the target through an invertible flat mapping.
bool TileCover_Select(const TileGrid& grid, TileCover* cover);
