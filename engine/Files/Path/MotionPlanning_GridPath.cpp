// The grid search: a breadth-first wave that numbers the cells in place from
// the start, one ring queue shared by every search, and the walk back from
// the goal along falling wave numbers.
#include <cstring>
#include <memory>

#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Path/Path.h"

namespace {

// Finds a route through a grid and writes it into a path, with the cells themselves as the
// search's working memory. MP_GridPath maps both positions to cells, numbers the start 1 and lets
// the wave spread through the queue until the goal is taken out. The path is then built by
// following the numbers down from the goal, and the numbers are wiped last. Cells and queue are
// shared state, so one search must end before another begins.
constexpr int32_t kGridQueueFirstCapacity = 4096;

// Lives for the whole run and only grows; one entry always stays unused.
struct GridQueue {
    std::unique_ptr<int32_t[]> entries;
    // Not positive until the first push allocates storage; the modulo in a pop relies on that push
    // having come first.
    int32_t capacity = -1;
    int32_t read = 0;
    int32_t write = 0;
    int32_t count = 0;
};
GridQueue g_GridQueue;

void GridQueue_Reset()
{
    g_GridQueue.read = g_GridQueue.write = g_GridQueue.count = 0;
}

// Copies the live part to the front of storage twice the size.
void GridQueue_Grow()
{
    GridQueue& q = g_GridQueue;
    const int32_t capacity = q.capacity * 2;
    auto entries = std::make_unique<int32_t[]>(size_t(capacity));
    // Unrolls the ring by the old capacity, so q.capacity may change only after this loop: with
    // capacity 4096 and read 4000, entry 96 comes from slot 0.
    for (int32_t i = 0; i < q.count; ++i)
        entries[size_t(i)] = q.entries[size_t((q.read + i) % q.capacity)];
    q.entries = std::move(entries);
    q.capacity = capacity;
    q.read = 0;
    q.write = q.count;
}

void GridQueue_Push(int32_t cell)
{
    GridQueue& q = g_GridQueue;
    if (q.capacity <= 0) {
        q.entries = std::make_unique<int32_t[]>(kGridQueueFirstCapacity);
        q.capacity = kGridQueueFirstCapacity;
        GridQueue_Reset();
    } else if ((q.write + 1) % q.capacity == q.read) {
        // Reached with 4095 live entries in 4096 slots; one more would make write equal read, the
        // same as an empty ring.
        GridQueue_Grow();
    }
    q.entries[size_t(q.write)] = cell;
    q.write = (q.write + 1) % q.capacity;
    ++q.count;
}

// Does not test for an empty queue; the caller checks count first.
int32_t GridQueue_Pop()
{
    GridQueue& q = g_GridQueue;
    const int32_t cell = q.entries[size_t(q.read)];
    q.read = (q.read + 1) % q.capacity;
    --q.count;
    return cell;
}

// The cell under a room position, false outside the grid.
bool GridPath_CellAt(const CGrid& grid, int32_t x, int32_t y, int32_t* h, int32_t* v)
{
    const int64_t dx = int64_t(x) - grid.left;
    const int64_t dy = int64_t(y) - grid.top;
    // Negative offsets must go before the division, which rounds toward zero: -5 / 32 would give
    // column 0. A zero cell size or count also ends here, before it could divide.
    if (dx < 0 || dy < 0 || dx >= int64_t(grid.cellWidth) * grid.hcellCount ||
        dy >= int64_t(grid.cellHeight) * grid.vcellCount)
        return false;
    *h = int32_t(dx / grid.cellWidth);
    *v = int32_t(dy / grid.cellHeight);
    return true;
}

bool GridPath_Open(CGrid& grid, int32_t h, int32_t v)
{
    return grid.InGrid(h, v) && grid.Cell(h, v) == MP_CELL_FREE;
}

// Numbers the cell as it is queued, not as it is taken out, so no second neighbour can queue it
// again.
void GridPath_Reach(CGrid& grid, int32_t h, int32_t v, int32_t wave)
{
    grid.Cell(h, v) = wave;
    GridQueue_Push(h * grid.vcellCount + v);
}

// Numbers the cells outward from the start; false when the goal is never reached.
bool GridPath_Wave(CGrid& grid, int32_t goal, bool diagonal)
{
    const int32_t vcells = grid.vcellCount;
    while (g_GridQueue.count > 0) {
        const int32_t cell = GridQueue_Pop();
        if (cell == goal)
            return true;
        // Undoes the column-first index made in GridPath_Reach: with 4 rows, cell (2, 3) is 11,
        // and 11 / 4 = 2, 11 % 4 = 3.
        const int32_t x = cell / vcells, y = cell % vcells;
        const int32_t n = grid.cells[size_t(cell)] + 1;
        // Tested before any is set, so a diagonal needs both sides unreached and free.
        const bool w = GridPath_Open(grid, x - 1, y), e = GridPath_Open(grid, x + 1, y);
        const bool north = GridPath_Open(grid, x, y - 1), s = GridPath_Open(grid, x, y + 1);
        if (w)
            GridPath_Reach(grid, x - 1, y, n);
        if (e)
            GridPath_Reach(grid, x + 1, y, n);
        if (north)
            GridPath_Reach(grid, x, y - 1, n);
        if (s)
            GridPath_Reach(grid, x, y + 1, n);
        // A diagonal move costs one wave like a straight one, so the numbers count moves, not
        // distance.
        if (!diagonal)
            continue;
        if (s && w && GridPath_Open(grid, x - 1, y + 1))
            GridPath_Reach(grid, x - 1, y + 1, n);
        if (north && w && GridPath_Open(grid, x - 1, y - 1))
            GridPath_Reach(grid, x - 1, y - 1, n);
        if (s && e && GridPath_Open(grid, x + 1, y + 1))
            GridPath_Reach(grid, x + 1, y + 1, n);
        if (north && e && GridPath_Open(grid, x + 1, y - 1))
            GridPath_Reach(grid, x + 1, y - 1, n);
    }
    return false;
}

bool GridPath_Holds(CGrid& grid, int32_t h, int32_t v, int32_t wave)
{
    return grid.InGrid(h, v) && grid.Cell(h, v) == wave;
}

bool GridPath_Blocked(CGrid& grid, int32_t h, int32_t v)
{
    return !grid.InGrid(h, v) || grid.Cell(h, v) == MP_CELL_BLOCKED;
}

// The next cell back: an orthogonal neighbour one wave lower, else a
// diagonal one whose two sides are not blocked; false when there is none.
bool GridPath_StepBack(CGrid& grid, int32_t* h, int32_t* v, bool diagonal)
{
    static constexpr int32_t kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int32_t kDiagonal[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    // Fixed before h and v change; they change only when a step is found.
    const int32_t wave = grid.Cell(*h, *v) - 1;
    for (const auto& d : kStraight) {
        if (GridPath_Holds(grid, *h + d[0], *v + d[1], wave)) {
            *h += d[0];
            *v += d[1];
            return true;
        }
    }
    if (!diagonal)
        return false;
    for (const auto& d : kDiagonal) {
        if (GridPath_Holds(grid, *h + d[0], *v + d[1], wave) && !GridPath_Blocked(grid, *h + d[0], *v) &&
            !GridPath_Blocked(grid, *h, *v + d[1])) {
            *h += d[0];
            *v += d[1];
            return true;
        }
    }
    return false;
}

void GridPath_Build(CGrid& grid, CPath* path, int32_t sx, int32_t sy, int32_t gx, int32_t gy, int32_t goalH,
                    int32_t goalV, bool diagonal)
{
    // Clear keeps the kind and the closed flag, so both are set anew.
    path->Clear();
    path->SetKind(PATH_KIND_STRAIGHT);
    path->SetClosed(false);
    path->AddPoint(float(gx), float(gy), 100.0f);
    int32_t h = goalH, v = goalV;
    // Steps before adding, so the goal and start cells give no centre, only their exact positions.
    // A goal numbered 4 yields start, centre of 2, centre of 3, goal. With start and goal in one
    // cell the loop is skipped.
    while (grid.Cell(h, v) > 1) {
        if (!GridPath_StepBack(grid, &h, &v, diagonal) || grid.Cell(h, v) == 1)
            break;
        // The middle of the cell in room units: left 10, width 32 and column 2 give 10 + 64 + 16 =
        // 90.
        const int64_t cx = int64_t(grid.left) + int64_t(grid.cellWidth) * h + grid.cellWidth / 2;
        const int64_t cy = int64_t(grid.top) + int64_t(grid.cellHeight) * v + grid.cellHeight / 2;
        path->AddPoint(float(cx), float(cy), 100.0f);
    }
    path->AddPoint(float(sx), float(sy), 100.0f);
    path->Reverse();
}

// Visits the whole grid, as the wave may have numbered cells far from the route; cells at zero or
// below stay as they are.
void GridPath_ResetCells(CGrid& grid)
{
    for (int32_t& cell : grid.cells) {
        if (cell > 0)
            cell = MP_CELL_FREE;
    }
}

}  // namespace

bool MP_GridPath(CGrid* grid, CPath* path, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool diagonal)
{
    if (!grid || !path)
        return false;
    // A search that stops at its goal leaves entries queued, which would otherwise leak into this
    // one.
    GridQueue_Reset();
    int32_t a, b, c, d;
    if (!GridPath_CellAt(*grid, sx, sy, &a, &b) || !GridPath_CellAt(*grid, gx, gy, &c, &d))
        return false;
    if (grid->Cell(a, b) == MP_CELL_BLOCKED || grid->Cell(c, d) == MP_CELL_BLOCKED)
        return false;
    // From here the grid is altered, so every way out must pass GridPath_ResetCells; the refusals
    // above come before any write.
    grid->Cell(a, b) = 1;
    GridQueue_Push(a * grid->vcellCount + b);
    const bool found = GridPath_Wave(*grid, c * grid->vcellCount + d, diagonal);
    // Must run before the reset, since it reads the wave numbers. Without a route the path keeps
    // its former points.
    if (found)
        GridPath_Build(*grid, path, sx, sy, gx, gy, c, d, diagonal);
    GridPath_ResetCells(*grid);
    return found;
}

bool MP_GridPathByIndex(int32_t id, CPath* path, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool diagonal)
{
    CGrid* grid = MP_GridGet(id);
    return grid && MP_GridPath(grid, path, sx, sy, gx, gy, diagonal);
}
