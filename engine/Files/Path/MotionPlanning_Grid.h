// Grids for path search: the room cut into cells, each free (0) or blocked
// (-1), and a breadth-first search over them that writes its route into a
// path. A grid id is its slot in the grid table; freed slots are reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPath;

constexpr int32_t MP_CELL_FREE = 0;
constexpr int32_t MP_CELL_BLOCKED = -1;

class CGrid {
public:
    CGrid(int32_t gridLeft, int32_t gridTop, int32_t hcells, int32_t vcells, int32_t width, int32_t height);
    virtual ~CGrid() = default;

    int32_t& Cell(int32_t h, int32_t v) { return cells[size_t(h) * size_t(vcellCount) + size_t(v)]; }
    bool InGrid(int32_t h, int32_t v) const { return h >= 0 && h < hcellCount && v >= 0 && v < vcellCount; }
    // Blocks the cells the instance covers: by its bounding box, or by the
    // precise rectangle test of each cell. A box that is not finite blocks none.
    void AddInstance(CInstance* instance, bool precise);

    int32_t left, top;
    int32_t cellWidth, cellHeight;
    int32_t hcellCount, vcellCount;
    std::vector<int32_t> cells;  // cell (h, v) at h * vcells + v; during a search positive wave numbers
};

// -1 with fewer than 1 cell either way, a cell size below 1 or more than 2^26 cells.
int32_t MP_GridCreate(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
void MP_GridDestroy(int32_t id);
void MP_GridFreeAll();
// The grid in a slot; none for a bad id.
CGrid* MP_GridGet(int32_t id);
// Existing grids; the highest existing id (or -1) and the table's size.
int32_t MP_GridCount(int32_t* lastId, int32_t* tableCount);
void MP_GridAddCell(int32_t id, int32_t h, int32_t v);
void MP_GridClearCell(int32_t id, int32_t h, int32_t v);
// -1 for a bad id or cell.
int32_t MP_GridGetCell(int32_t id, int32_t h, int32_t v);
void MP_GridAddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MP_GridClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MP_GridClearAll(int32_t id);
void MP_GridAddInstance(int32_t id, CInstance* instance, bool precise);
// Blocked cells red, the others green.
void MP_GridDraw(int32_t id);
// Reports a bad id or a ds_grid of another size.
void MP_GridToDsGrid(int32_t id, int32_t dsGrid);

// The route from start to goal through cell centres, false when there is none.
bool MP_GridPath(CGrid* grid, CPath* path, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool diagonal);
// False for a bad grid id.
bool MP_GridPathByIndex(int32_t id, CPath* path, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool diagonal);
