/*
 * Keeps a grid of script values in one block, row after row, so that cell (x, y) is at x + y *
 * width. Changes of size allocate the new block first and only then give up the old one, so a
 * failed allocation leaves the grid as it was. Cell actions write through Store, which passes the
 * grid's proxy along, while resizing, shuffling and sorting move values bit for bit without going
 * through it. Region and Disk only work out clamped, inclusive cell ranges, empty when a first
 * index is above its last.
 */
#include "Files/Support/DS/Support_DSGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Random.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Platform/MergeSort.h"

namespace {

// A block of real 0 cells, or null for a size without cells; false when it cannot be had.
bool AllocateCells(int32_t width, int32_t height, RValue** cells)
{
    *cells = nullptr;
    // A side of 0 is a valid size, with a null block, so null alone does not mean failure.
    if (width < 1 || height < 1)
        return true;
    *cells = static_cast<RValue*>(LX_ALLOC(uint64_t(width) * uint64_t(height) * sizeof(RValue), true));
    if (!*cells) {
        Error_Print("Unable to allocate a ds_grid of %d x %d cells", width, height);
        return false;
    }
    return true;
}

bool DSGrid_HoldsString(const RValue* value)
{
    return RValue_Kind(value) == VALUE_STRING;
}

double AsReal(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_GetReal(value);
}

// The product of two cell values; a struct's valueOf runs on copies held
// for the collector, so the grids they came from may change meanwhile.
double Product(const RValue* a, const RValue* b)
{
    // Without an object no script code can run, so the cells can be read in place.
    if (RValue_Kind(a) != VALUE_OBJECT && RValue_Kind(b) != VALUE_OBJECT)
        return AsReal(a) * AsReal(b);
    const RValue pair[2] = {*a, *b};
    const ArgItems copies(pair, 2);
    // Separate statements fix the order: the left value is converted before the right one.
    const double first = AsReal(&copies.Values()[0]);
    return first * AsReal(&copies.Values()[1]);
}

}  // namespace

bool DsGrid_SizeAllowed(const char* what, int64_t width, int64_t height)
{
    // With both sides within int32 range, the product below cannot overflow 64 bits.
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) {
        Error_Print("%s :: a grid of %lld x %lld cells cannot be made: a side is negative or too large", what,
                    static_cast<long long>(width), static_cast<long long>(height));
        return false;
    }
    // A grid with a zero side has no cells to limit. 8192 x 4096 is exactly DS_MAX_ITEMS and
    // passes; one more row is refused.
    if (width < 1 || height < 1 || width * height <= DS_MAX_ITEMS)
        return true;
    Error_Print("%s :: a grid of %lld x %lld cells is larger than the %d cells a grid may hold", what,
                static_cast<long long>(width), static_cast<long long>(height), DS_MAX_ITEMS);
    return false;
}

// The size starts at 0 x 0 so that Reset finds no old cells to free. If the allocation fails, the
// grid stays that size.
CDS_Grid::CDS_Grid(int32_t gridWidth, int32_t gridHeight) : width(0), height(0)
{
    Reset(gridWidth, gridHeight);
}

CDS_Grid::~CDS_Grid()
{
    // Asks for no block, so it cannot fail, and releases the values while the proxy is still
    // attached.
    Reset(0, 0);
    DSProxy_Detach(&proxy);
}

int64_t CDS_Grid::CellCount() const
{
    // Gives 0 without a block, whatever the sides are, so loops over the cells need no null test
    // of their own.
    return cells ? int64_t(width) * height : 0;
}

// Replaces all cells with real 0, even when the size stays the same. Returns false with the old
// contents intact.
bool CDS_Grid::Reset(int32_t newWidth, int32_t newHeight)
{
    RValue* block;
    if (!AllocateCells(newWidth, newHeight, &block))
        return false;
    // Counted before width and height change, because the old block has the old size.
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i)
        RValue_Free(&cells[i]);
    MemoryManager_Free(cells);
    cells = block;
    width = newWidth;
    height = newHeight;
    return true;
}

bool CDS_Grid::Resize(int32_t newWidth, int32_t newHeight)
{
    RValue* block;
    if (!AllocateCells(newWidth, newHeight, &block))
        return false;
    if (block && cells) {
        const int32_t keepWidth = std::min(width, newWidth);
        const int32_t keepHeight = std::min(height, newHeight);
        for (int32_t y = 0; y < keepHeight; ++y) {
            for (int32_t x = 0; x < keepWidth; ++x) {
                RValue* old = Cell(x, y);
                // The index changes with the width: going from 3 to 5 columns, cell (2, 1) moves
                // from 5 to 7.
                block[x + int64_t(y) * newWidth] = *old;
                // The new block now owns the value. Without this, the loop below would free it a
                // second time.
                RValue_SetReal(old, 0.0);
            }
        }
    }
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i)
        RValue_Free(&cells[i]);
    MemoryManager_Free(cells);
    cells = block;
    width = newWidth;
    height = newHeight;
    return true;
}

void CDS_Grid::Store(RValue* cell, const RValue* value)
{
    DS_Store(cell, value, &proxy, DS_KIND_GRID, this);
}

// Sets, adds or multiplies one cell. The caller must have checked the coordinates, as the first
// access does not.
void CDS_Grid::Action(int32_t x, int32_t y, const RValue* value, DsCellAction action)
{
    RValue* cell = Cell(x, y);
    if (action == DS_CELL_SET) {
        Store(cell, value);
        return;
    }
    const bool cellString = DSGrid_HoldsString(cell);
    const bool valueString = DSGrid_HoldsString(value);
    RValue result;
    if (action == DS_CELL_MULTIPLY) {
        // Strings cannot be multiplied, so the cell stays as it is.
        if (cellString || valueString)
            return;
        const double product = Product(cell, value);
        // Converting an object may have run a script that resized this grid, so the position is
        // checked again and the cell looked up anew; the old pointer may be stale.
        if (!InBounds(x, y))
            return;
        RValue_SetReal(&result, product);
        Store(Cell(x, y), &result);
        return;
    }
    if (cellString && valueString) {
        // Past the string limit the cell stays as it was, after the report.
        char* joined = String_Concat(RValue_Text(cell), RValue_Text(value));
        if (!joined)
            return;
        RValue_SetUndefined(&result);
        RValue_SetStringAdopt(&result, joined);
        Store(cell, &result);
        RValue_Free(&result);
        return;
    }
    // Adding a number to a string, or anything involving an object, replaces the cell: "a" plus 5
    // leaves 5.
    if (cellString || valueString || RValue_Kind(cell) == VALUE_OBJECT || RValue_Kind(value) == VALUE_OBJECT) {
        Store(cell, value);
        return;
    }
    RValue_SetReal(&result, AsReal(cell) + AsReal(value));
    Store(cell, &result);
}

void CDS_Grid::CopyFrom(const CDS_Grid* source)
{
    // Onto itself the grid keeps its cells: zeroing them first would lose what it copies.
    if (source == this || !Reset(source->width, source->height))
        return;
    // Done before the copying, since each copy is given the proxy.
    DSProxy_EnsureLike(&proxy, DS_KIND_GRID, this, source->proxy);
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i)
        DS_CopyInto(&cells[i], &source->cells[i], proxy);
}

void CDS_Grid::ApplyGridRegion(const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                               int32_t ypos, DsCellAction action)
{
    // Corners may come in either order and are cut to the source. The 64-bit type keeps the sums
    // below from overflowing with extreme script arguments.
    int64_t sx0 = std::max<int64_t>(0, std::min(x1, x2));
    int64_t sx1 = std::min<int64_t>(int64_t(source->width) - 1, std::max(x1, x2));
    int64_t sy0 = std::max<int64_t>(0, std::min(y1, y2));
    int64_t sy1 = std::min<int64_t>(int64_t(source->height) - 1, std::max(y1, y2));
    const int64_t dx0 = std::max<int64_t>(0, xpos);
    const int64_t dy0 = std::max<int64_t>(0, ypos);
    // Columns that would land left of the grid are skipped in the source: with xpos -2 and a
    // source start of 0, reading begins at column 2 and writing at 0.
    if (xpos < 0)
        sx0 -= xpos;
    if (ypos < 0)
        sy0 -= ypos;
    // Cuts the right side: in a grid 10 wide, columns 0 to 4 placed at 8 shrink to 0 and 1.
    if (dx0 + (sx1 - sx0) > int64_t(width) - 1)
        sx1 = int64_t(width) - 1 - dx0 + sx0;
    if (dy0 + (sy1 - sy0) > int64_t(height) - 1)
        sy1 = int64_t(height) - 1 - dy0 + sy0;
    if (sx0 > sx1 || sy0 > sy1 || !cells || !source->cells)
        return;
    DSProxy_EnsureLike(&proxy, DS_KIND_GRID, this, source->proxy);
    // Read before written when the region overlaps itself in one grid.
    const int64_t stepX = dx0 > sx0 ? -1 : 1;
    // For example, columns 0 to 2 moved onto 1 to 3 go in the order 2, 1, 0, so column 1 is read
    // before it is overwritten.
    const int64_t stepY = dy0 > sy0 ? -1 : 1;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        const int64_t x = stepX > 0 ? sx0 + i : sx1 - i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            const int64_t y = stepY > 0 ? sy0 + j : sy1 - j;
            const int64_t tx = x - sx0 + dx0;
            const int64_t ty = y - sy0 + dy0;
            // The limits were worked out before the loop, but a multiplication may run a script
            // that resizes either grid, so both cells are checked each time.
            if (!source->InBounds(int32_t(x), int32_t(y)) || !InBounds(int32_t(tx), int32_t(ty)))
                continue;
            Action(int32_t(tx), int32_t(ty), source->Cell(int32_t(x), int32_t(y)), action);
        }
    }
}

// In a grid 10 wide, 12 and -3 give columns 0 to 9. A region wholly outside comes out empty: 12 to
// 15 gives x0 = 12, x1 = 9.
DsGridArea CDS_Grid::Region(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    DsGridArea area{};
    area.x0 = std::max(0, std::min(x1, x2));
    area.x1 = int32_t(std::min<int64_t>(int64_t(width) - 1, std::max(x1, x2)));
    area.y0 = std::max(0, std::min(y1, y2));
    area.y1 = int32_t(std::min<int64_t>(int64_t(height) - 1, std::max(y1, y2)));
    // A grid of 5 x 0 still has a width, so the columns are emptied explicitly.
    if (!cells)
        area.x1 = area.x0 - 1;
    return area;
}

// Gives the bounding box of the disk; its corners can lie outside the circle, so the centre and
// radius are kept with it.
DsGridArea CDS_Grid::Disk(double xm, double ym, double r) const
{
    DsGridArea area{};
    area.disk = true;
    area.xm = xm;
    area.ym = ym;
    area.r = r;
    // Rounded outwards: centre 4.5 and radius 2 give columns 2 to 7.
    const double x0 = std::floor(xm - r);
    const double x1 = std::ceil(xm + r);
    const double y0 = std::floor(ym - r);
    const double y1 = std::ceil(ym + r);
    // Comparisons that fail for NaN leave the area empty.
    if (!cells || !(x0 <= x1) || !(y0 <= y1) || !(x1 >= 0) || !(y1 >= 0) || !(x0 < width) || !(y0 < height)) {
        area.x0 = 0;
        area.x1 = -1;
        return area;
    }
    // Clamped while still double, because converting a double outside the int32 range is
    // undefined.
    area.x0 = int32_t(std::max(0.0, x0));
    area.x1 = int32_t(std::min(double(width) - 1, x1));
    area.y0 = int32_t(std::max(0.0, y0));
    area.y1 = int32_t(std::min(double(height) - 1, y1));
    return area;
}

void CDS_Grid::Shuffle()
{
    if (!cells)
        return;
    // Eight tries per cell, so 800 for a 10 x 10 grid. Each takes four random numbers, even when
    // both cells turn out the same and nothing is swapped.
    const int64_t attempts = int64_t(width) * height * 8;
    for (int64_t i = 0; i < attempts; ++i) {
        const int32_t xa = int32_t(Random_Int(width));
        const int32_t xb = int32_t(Random_Int(width));
        const int32_t ya = int32_t(Random_Int(height));
        const int32_t yb = int32_t(Random_Int(height));
        if (xa == xb && ya == yb)
            continue;
        const RValue held = *Cell(xa, ya);
        *Cell(xa, ya) = *Cell(xb, yb);
        *Cell(xb, yb) = held;
    }
}

// Sorts row numbers by the values in one column, then moves whole rows into that order.
void CDS_Grid::SortRows(int32_t column, bool ascending)
{
    if (column < 0 || column >= width || !cells || height < 2)
        return;
    const uint64_t rowBytes = uint64_t(width) * sizeof(RValue);
    // Twice the height: the first half holds the row numbers, the second is working space for the
    // merge.
    auto* rows = static_cast<int32_t*>(LX_ALLOC(uint64_t(height) * 2 * sizeof(int32_t), false));
    auto* copy = static_cast<RValue*>(LX_ALLOC(rowBytes * uint64_t(height), false));
    if (!rows || !copy) {
        MemoryManager_Free(rows);
        MemoryManager_Free(copy);
        Error_Print("Unable to sort a ds_grid of %d x %d cells", width, height);
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        rows[y] = y;
    const int direction = ascending ? 1 : -1;
    MergeSort(rows, rows + height, height, [this, column, direction](int32_t a, int32_t b) {
        // Multiplying by -1 turns the comparison round for descending order. Values that compare
        // as equal go before each other in neither direction.
        return RValue_Compare(Cell(column, a), Cell(column, b), g_DsPrecision, false) * direction < 0;
    });
    // Rows are written back from a copy, since in place one row would overwrite another still to
    // be moved. Row numbers 2, 0, 1 put the old row 2 on top.
    memcpy(copy, cells, rowBytes * uint64_t(height));
    for (int32_t y = 0; y < height; ++y)
        memcpy(Cell(0, y), &copy[int64_t(rows[y]) * width], rowBytes);
    // Only the memory is released: the values in the copy are the same ones the grid still owns.
    MemoryManager_Free(copy);
    MemoryManager_Free(rows);
}

// Passes each cell to the collector, so that what the grid refers to counts as reachable.
void CDS_Grid::MarkValues() const
{
    const int64_t n = CellCount();
    for (int64_t i = 0; i < n; ++i)
        RValue_MarkGray(&cells[i]);
}
