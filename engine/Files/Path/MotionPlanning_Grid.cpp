// The grid table and the cell edits of grids.
#include "Files/Path/MotionPlanning_Grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Files/Code/Value/RValue.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Platform/ErrorPrint.h"

namespace {

// 2^26 cells of four bytes each come to 256 MiB for one grid.
constexpr int64_t kGridMaxCells = int64_t(1) << 26;
// Pulls the box edges inwards, so that a box ending exactly on a cell border does not claim the
// next cell.
constexpr float kGridBoxMargin = 0.0001f;
constexpr uint32_t kGridBlockedColour = 0x0000FF;
constexpr uint32_t kGridFreeColour = 0x008000;

// Made on first use and deleted by MP_GridFreeAll.
std::vector<std::unique_ptr<CGrid>>* g_Grids = nullptr;

// Only creation goes through here; the other functions use MP_GridGet, which copes with a table
// not made yet.
std::vector<std::unique_ptr<CGrid>>& GridTable()
{
    if (!g_Grids)
        g_Grids = new std::vector<std::unique_ptr<CGrid>>();
    return *g_Grids;
}

void Grid_SetCell(int32_t id, int32_t h, int32_t v, int32_t value)
{
    CGrid* grid = MP_GridGet(id);
    if (grid && grid->InGrid(h, v))
        grid->Cell(h, v) = value;
}

// The corners may come in any order and both count as inside: with left 0 and cells 32 wide, x
// from 10 to 70 sets columns 0 to 2. The 64-bit arithmetic keeps the subtraction from overflowing,
// and a rectangle wholly past the grid leaves the first index above the last, so nothing is set.
void Grid_SetRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    CGrid* grid = MP_GridGet(id);
    if (!grid)
        return;
    // Integer division toward zero, so a little left of the grid is column 0.
    const int64_t h0 = std::max<int64_t>(0, (int64_t(std::min(x1, x2)) - grid->left) / grid->cellWidth);
    const int64_t h1 = std::min<int64_t>(grid->hcellCount - 1,
                                         (int64_t(std::max(x1, x2)) - grid->left) / grid->cellWidth);
    const int64_t v0 = std::max<int64_t>(0, (int64_t(std::min(y1, y2)) - grid->top) / grid->cellHeight);
    const int64_t v1 = std::min<int64_t>(grid->vcellCount - 1,
                                         (int64_t(std::max(y1, y2)) - grid->top) / grid->cellHeight);
    for (int64_t h = h0; h <= h1; ++h) {
        for (int64_t v = v0; v <= v1; ++v)
            grid->Cell(int32_t(h), int32_t(v)) = value;
    }
}

// A bounding-box test alone blocks the cell: no precise test was asked
// for, and the instance's shape is not a rotated rectangle.
bool Grid_BlocksByBox(const CInstance* instance, bool precise)
{
    if (precise)
        return false;
    // A mask that is an existing sprite settles the matter before the instance's own sprite is
    // looked at.
    if (Sprite_Get(instance->maskIndex))
        return true;
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    // With no sprite there is no shape to test, so the box decides.
    return !sprite || !sprite->rotated_rect;
}

// The cell of a box edge's offset from the grid's origin, held to -1 and
// the count before the conversion: an edge far past the grid has no int.
int32_t Grid_CellIndex(float offset, int32_t cellSize, int32_t count)
{
    // The limits lie one step outside the grid on either side, so a box wholly beyond it gives an
    // empty range in AddInstance instead of marking the border cells.
    return int32_t(std::clamp(offset / float(cellSize), -1.0f, float(count)));
}

// std::clamp lets a NaN through, and converting that to an integer is undefined, so this test has
// to come before Grid_CellIndex.
bool Grid_BoxIsNumber(const CInstance* instance)
{
    return !std::isnan(instance->bboxLeft) && !std::isnan(instance->bboxTop) && !std::isnan(instance->bboxRight) &&
        !std::isnan(instance->bboxBottom);
}

}  // namespace

CGrid::CGrid(int32_t gridLeft, int32_t gridTop, int32_t hcells, int32_t vcells, int32_t width, int32_t height)
    : left(gridLeft),
      top(gridTop),
      cellWidth(width),
      cellHeight(height),
      hcellCount(hcells),
      vcellCount(vcells),
      cells(size_t(hcells) * size_t(vcells), MP_CELL_FREE)
{ }

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    if (!instance)
        return;
    const float margin = Collision_IntegerMode() ? 0.0f : kGridBoxMargin;
    // The cells are worked out from the stored box, so a stale one is computed anew first.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    // A box that is not a number covers no cell.
    if (!Grid_BoxIsNumber(instance))
        return;
    // With left 0, cells 32 wide and a box from 32 to 64, the margin gives edges 32.0001 and
    // 63.9999 and so column 1 alone; without it 64 / 32 would add column 2.
    const int32_t h0 = std::max(0, Grid_CellIndex(instance->bboxLeft + margin - float(left), cellWidth, hcellCount));
    const int32_t h1 = std::min(hcellCount - 1,
                                Grid_CellIndex(instance->bboxRight - margin - float(left), cellWidth, hcellCount));
    const int32_t v0 = std::max(0, Grid_CellIndex(instance->bboxTop + margin - float(top), cellHeight, vcellCount));
    const int32_t v1 = std::min(vcellCount - 1,
                                Grid_CellIndex(instance->bboxBottom - margin - float(top), cellHeight, vcellCount));
    const bool byBox = Grid_BlocksByBox(instance, precise);
    for (int32_t h = h0; h <= h1; ++h) {
        for (int32_t v = v0; v <= v1; ++v) {
            int32_t& cell = Cell(h, v);
            if (byBox) {
                cell = MP_CELL_BLOCKED;
                continue;
            }
            // Adding an instance only ever blocks, so a blocked cell needs no costly rectangle
            // test.
            if (cell == MP_CELL_BLOCKED)
                continue;
            const float x1 = float(int64_t(left) + int64_t(h) * cellWidth);
            const float y1 = float(int64_t(top) + int64_t(v) * cellHeight);
            // The far corner is the cell's last pixel: column 1 of 32-wide cells at left 0 is
            // tested from 32 to 63, leaving 64 to the next column.
            if (instance->CollisionRectangle(x1, y1, x1 + float(cellWidth) - 1.0f, y1 + float(cellHeight) - 1.0f, true))
                cell = MP_CELL_BLOCKED;
        }
    }
}

int32_t MP_GridCreate(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
{
    // The product is taken in 64 bits: 65536 by 65536 would overflow 32 bits and could slip under
    // the limit.
    if (hcells < 1 || vcells < 1 || cellWidth < 1 || cellHeight < 1 || int64_t(hcells) * vcells > kGridMaxCells)
        return -1;
    auto grid = std::make_unique<CGrid>(left, top, hcells, vcells, cellWidth, cellHeight);
    std::vector<std::unique_ptr<CGrid>>& table = GridTable();
    // The lowest empty slot is used first, so the id of a destroyed grid can later name a new one.
    const auto empty = std::find(table.begin(), table.end(), nullptr);
    if (empty != table.end()) {
        *empty = std::move(grid);
        return int32_t(empty - table.begin());
    }
    table.push_back(std::move(grid));
    return int32_t(table.size()) - 1;
}

void MP_GridDestroy(int32_t id)
{
    // The slot is emptied but stays in the table; erasing it would shift the ids of the grids
    // after it.
    if (MP_GridGet(id))
        (*g_Grids)[size_t(id)].reset();
}

void MP_GridFreeAll()
{
    // Deletes the grids along with the table, so pointers from MP_GridGet are dead afterwards. The
    // null lets GridTable start a new table.
    delete g_Grids;
    g_Grids = nullptr;
}

// The table owns the grid, and the pointer holds until the grid is destroyed. A growing table
// moves only its owning pointers, not the grids.
CGrid* MP_GridGet(int32_t id)
{
    if (!g_Grids || id < 0 || size_t(id) >= g_Grids->size())
        return nullptr;
    return (*g_Grids)[size_t(id)].get();
}

int32_t MP_GridCount(int32_t* lastId, int32_t* tableCount)
{
    *lastId = -1;
    *tableCount = g_Grids ? int32_t(g_Grids->size()) : 0;
    int32_t existing = 0;
    // The ids go upwards, so the last one written is the highest. With slots 0 and 2 in use and 1
    // empty, the result is 2, the last id 2 and the table size 3.
    for (int32_t id = 0; id < *tableCount; ++id) {
        if (!MP_GridGet(id))
            continue;
        ++existing;
        *lastId = id;
    }
    return existing;
}

void MP_GridAddCell(int32_t id, int32_t h, int32_t v)
{
    Grid_SetCell(id, h, v, MP_CELL_BLOCKED);
}

void MP_GridClearCell(int32_t id, int32_t h, int32_t v)
{
    Grid_SetCell(id, h, v, MP_CELL_FREE);
}

int32_t MP_GridGetCell(int32_t id, int32_t h, int32_t v)
{
    CGrid* grid = MP_GridGet(id);
    // Anything outside the grid reads as a wall, so a caller cannot tell a bad id from a blocked
    // cell.
    if (!grid || !grid->InGrid(h, v))
        return MP_CELL_BLOCKED;
    return grid->Cell(h, v);
}

void MP_GridAddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Grid_SetRectangle(id, x1, y1, x2, y2, MP_CELL_BLOCKED);
}

void MP_GridClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Grid_SetRectangle(id, x1, y1, x2, y2, MP_CELL_FREE);
}

void MP_GridClearAll(int32_t id)
{
    if (CGrid* grid = MP_GridGet(id))
        std::fill(grid->cells.begin(), grid->cells.end(), MP_CELL_FREE);
}

void MP_GridAddInstance(int32_t id, CInstance* instance, bool precise)
{
    if (CGrid* grid = MP_GridGet(id))
        grid->AddInstance(instance, precise);
}

void MP_GridDraw(int32_t id)
{
    CGrid* grid = MP_GridGet(id);
    if (!grid)
        return;
    for (int32_t h = 0; h < grid->hcellCount; ++h) {
        for (int32_t v = 0; v < grid->vcellCount; ++v) {
            // Only -1 counts as blocked; the positive wave numbers of a search would be drawn as
            // free.
            const uint32_t c = grid->Cell(h, v) == MP_CELL_BLOCKED ? kGridBlockedColour : kGridFreeColour;
            const float x1 = float(int64_t(grid->left) + int64_t(grid->cellWidth) * h);
            const float y1 = float(int64_t(grid->top) + int64_t(grid->cellHeight) * v);
            GR_Draw_RectangleColour(x1, y1, x1 + float(grid->cellWidth), y1 + float(grid->cellHeight), c, c, c, c,
                                    false);
        }
    }
}

void MP_GridToDsGrid(int32_t id, int32_t dsGrid)
{
    CGrid* grid = MP_GridGet(id);
    int32_t dsCount = 0;
    CDS_Grid** dsGrids = DS_GetGridTable(&dsCount);
    // The index is checked against the count that DS_GetGridTable has just filled in; an empty
    // slot gives null and is reported below like a bad id.
    CDS_Grid* target = dsGrid >= 0 && dsGrid < dsCount ? dsGrids[dsGrid] : nullptr;
    if (!grid || !target) {
        Error_Print("Invalid source or destination grid");
        return;
    }
    // The copy uses the same h and v for both grids, so the sizes must match exactly.
    if (target->width != grid->hcellCount || target->height != grid->vcellCount) {
        Error_Print("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t h = 0; h < grid->hcellCount; ++h) {
        for (int32_t v = 0; v < grid->vcellCount; ++v) {
            RValue value;
            // Cells arrive as reals: 0 for free and -1 for blocked.
            RValue_SetReal(&value, double(grid->Cell(h, v)));
            target->Store(target->Cell(h, v), &value);
        }
    }
}
