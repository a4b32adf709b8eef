#include "Files/Graphics/Texture/Graphics_TileCover.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Matrix.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"

bool g_TileCoverOn = true;

namespace {

// The device rounds corners to 1/256 of a pixel. A quad whose edges run
// along the pixel grid covers a pixel's centre when, so rounded, it holds it
// (left and top edges included): when it holds the point half a unit past the
// centre, right and down. A slanted edge may pass a centre either way within
// a unit of it.
constexpr double kSnapUnit = 1.0 / 256.0;
constexpr double kSnapShift = kSnapUnit / 2.0;
// Pixels: how far a corner may lie from where exact arithmetic puts it
// before the float error of its coordinates is added.
constexpr double kCornerSlack = 1.0 / 16384.0;
// How far off the grid's directions a mapping may turn and still count as along them.
constexpr double kAlongGrid = 1e-6;

struct PixelRect {
    int64_t left, top, right, bottom;  // right and bottom excluded
};

PixelRect TargetPixels()
{
    int32_t width = g_D3D.backBufferWidth;
    int32_t height = g_D3D.backBufferHeight;
    const int32_t target = Surface_GetTarget();
    if (target >= 0) {
        width = Surface_GetWidth(target);
        height = Surface_GetHeight(target);
    }
    const host::d3d11::D3D11_VIEWPORT& port = g_Display.d3dViewport;
    PixelRect rect;
    rect.left = std::max<int64_t>(0, int64_t(port.TopLeftX));
    rect.top = std::max<int64_t>(0, int64_t(port.TopLeftY));
    rect.right = std::min<int64_t>(width, int64_t(port.TopLeftX) + int64_t(port.Width));
    rect.bottom = std::min<int64_t>(height, int64_t(port.TopLeftY) + int64_t(port.Height));
    return rect;
}

// Drawing coordinates (x, y) at the drawing depth to pixels:
// px = a x + b y + e, py = c x + d y + f.
struct FlatMap {
    double a, b, e, c, d, f;
};

bool DrawingToPixels(FlatMap* map)
{
    Matrix m;
    Matrix_Get(MATRIX_WORLD_VIEW_PROJECTION, &m);
    if (m.m[0][3] != 0.0f || m.m[1][3] != 0.0f)
        return false;
    const double z = g_DrawDepth;
    const double w = z * m.m[2][3] + m.m[3][3];
    if (!(std::fabs(w) > 0.0))
        return false;
    const host::d3d11::D3D11_VIEWPORT& port = g_Display.d3dViewport;
    const double halfWidth = port.Width / 2.0;
    const double halfHeight = port.Height / 2.0;
    map->a = m.m[0][0] / w * halfWidth;
    map->b = m.m[1][0] / w * halfWidth;
    map->e = port.TopLeftX + halfWidth * (1.0 + (z * m.m[2][0] + m.m[3][0]) / w);
    // Clip-space y grows upwards, pixel rows downwards.
    map->c = -m.m[0][1] / w * halfHeight;
    map->d = -m.m[1][1] / w * halfHeight;
    map->f = port.TopLeftY + halfHeight * (1.0 - (z * m.m[2][1] + m.m[3][1]) / w);
    return true;
}

// Edges along the pixel grid: no turn, or a quarter turn.
bool AlongPixelGrid(const FlatMap& map)
{
    const double straight = std::fabs(map.a) + std::fabs(map.d);
    const double turned = std::fabs(map.b) + std::fabs(map.c);
    return turned <= kAlongGrid * straight || straight <= kAlongGrid * turned;
}

// The cells along one axis that hold a point within slack of at, within the
// grid; false when none.
bool CellSpan(double at, double slack, double origin, double step, int64_t cells, int64_t* first, int64_t* last)
{
    const double low = std::max(std::floor((at - slack - origin) / step), 0.0);
    const double high = std::min(std::floor((at + slack - origin) / step), double(cells - 1));
    if (!(low <= high))
        return false;
    *first = int64_t(low);
    *last = int64_t(high);
    return true;
}

// Pixels back to drawing coordinates.
struct Inverse {
    double a, b, c, d, e, f;
    double X(double px, double py) const { return a * (px - e) + b * (py - f); }
    double Y(double px, double py) const { return c * (px - e) + d * (py - f); }
};

// The pixel at (px, py) drawn as a quad of its own, showing the cell under its centre (x, y).
TilePixel PixelQuad(const Inverse& inverse, int64_t px, int64_t py, double x, double y, int64_t cell)
{
    TilePixel pixel{{}, x, y, cell};
    const double cornerX[4] = {0.0, 1.0, 1.0, 0.0}, cornerY[4] = {0.0, 0.0, 1.0, 1.0};
    for (int i = 0; i < 4; ++i) {
        pixel.corners[i][0] = float(inverse.X(double(px) + cornerX[i], double(py) + cornerY[i]));
        pixel.corners[i][1] = float(inverse.Y(double(px) + cornerX[i], double(py) + cornerY[i]));
    }
    return pixel;
}

}  // namespace

int64_t TileCover_PixelCount()
{
    if (!GR_D3D_HasDevice())
        return 0;
    const PixelRect rect = TargetPixels();
    return std::max<int64_t>(0, rect.right - rect.left) * std::max<int64_t>(0, rect.bottom - rect.top);
}

bool TileCover_Select(const TileGrid& grid, TileCover* cover)
{
    FlatMap map;
    if (!GR_D3D_HasDevice() || !DrawingToPixels(&map))
        return false;
    const double det = map.a * map.d - map.b * map.c;
    if (!std::isfinite(det) || det == 0.0)
        return false;
    const Inverse inverse{map.d / det, -map.b / det, -map.c / det, map.a / det, map.e, map.f};
    // The corners' float error grows with their coordinates, in pixels.
    const double left = grid.left, top = grid.top;
    const double reach = std::max({std::fabs(left), std::fabs(top), std::fabs(left + double(grid.columns) * grid.stepX),
                                   std::fabs(top + double(grid.rows) * grid.stepY)});
    const double scale = std::fabs(map.a) + std::fabs(map.b) + std::fabs(map.c) + std::fabs(map.d);
    const bool alongGrid = AlongPixelGrid(map);
    const double shift = alongGrid ? kSnapShift : 0.0;
    const double slack = (alongGrid ? 0.0 : kSnapUnit) + kCornerSlack +
        4.0 * FLT_EPSILON * (reach * scale + std::fabs(map.e) + std::fabs(map.f));
    // Cells narrower than the slack are told apart by rounding alone: along
    // the grid, the one holding the point stands for them; slanted, each
    // pixel shows the cell under its centre.
    const double cellX = grid.stepX * std::hypot(map.a, map.c);
    const double cellY = grid.stepY * std::hypot(map.b, map.d);
    const bool narrow = cellX <= 2.0 * slack || cellY <= 2.0 * slack;
    const bool byPixel = narrow && !alongGrid;
    const double slackX = narrow ? 0.0 : slack * (std::fabs(inverse.a) + std::fabs(inverse.b));
    const double slackY = narrow ? 0.0 : slack * (std::fabs(inverse.c) + std::fabs(inverse.d));
    const PixelRect rect = TargetPixels();
    cover->cells.clear();
    cover->pixels.clear();
    for (int64_t py = rect.top; py < rect.bottom; ++py) {
        for (int64_t px = rect.left; px < rect.right; ++px) {
            const double x = inverse.X(double(px) + 0.5 + shift, double(py) + 0.5 + shift);
            const double y = inverse.Y(double(px) + 0.5 + shift, double(py) + 0.5 + shift);
            int64_t firstColumn, lastColumn, firstRow, lastRow;
            if (!CellSpan(x, slackX, grid.left, grid.stepX, grid.columns, &firstColumn, &lastColumn) ||
                !CellSpan(y, slackY, grid.top, grid.stepY, grid.rows, &firstRow, &lastRow))
                continue;
            if (byPixel) {
                cover->pixels.push_back(PixelQuad(inverse, px, py, x, y, firstRow * grid.columns + firstColumn));
                continue;
            }
            for (int64_t row = firstRow; row <= lastRow; ++row)
                for (int64_t column = firstColumn; column <= lastColumn; ++column)
                    cover->cells.push_back(row * grid.columns + column);
        }
    }
    std::sort(cover->cells.begin(), cover->cells.end());
    cover->cells.erase(std::unique(cover->cells.begin(), cover->cells.end()), cover->cells.end());
    return true;
}
