// The ds_grid builtins: cells, regions, disks, regions of another grid,
// statistics, searches, shuffle, sort and the text form.
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/DataStructures/DataStructures_Args.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Files/Support/DS/Support_DSHold.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/Console.h"

namespace {

// Serves the builtins that have no other argument to convert. The others read all their arguments
// first and then call DsGrid with the index, so that no grid pointer is kept while an argument is
// being converted.
CDS_Grid* DsGridArg(const RValue* args, int index = 0)
{
    return DS_ArgStructure<CDS_Grid>(args, index, DS_KIND_GRID);
}

CDS_Grid* DsGrid(int32_t index)
{
    return DS_Structure<CDS_Grid>(index, DS_KIND_GRID);
}

// The grid index and the cell (x, y) of arguments 0 to 2.
struct DsGridCellArgs {
    int32_t grid;
    int32_t x;
    int32_t y;
};

// Takes the three arguments in order, before the caller looks up the grid. The braces fill grid, x
// and y by position, so the order of the struct's fields matters here.
DsGridCellArgs DsGridReadCell(const RValue* args)
{
    return {Arg_GetInt32(args, 0), Arg_GetIndex(args, 1), Arg_GetIndex(args, 2)};
}

// The cell, or null after the bounds message.
RValue* DsGridCell(CDS_Grid* grid, const DsGridCellArgs& at)
{
    // The bounds are tested before Cell is called, so the callers need only a null test and can
    // leave without a message of their own.
    if (grid->InBounds(at.x, at.y))
        return grid->Cell(at.x, at.y);
    g_pDebugConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", at.grid, at.x, at.y,
                            grid->width, grid->height);
    return nullptr;
}

// A region's corners (arguments 1 to 4) or a disk's centre and radius (1 to 3).
struct DsGridAreaArgs {
    // Tells which of the two sets of fields below holds the arguments; the other set stays zero.
    bool disk;
    int32_t x1, y1, x2, y2;
    double xm, ym, r;
};

// Only reads the arguments and needs no grid, so callers can run it before the lookup.
// DsGridAreaOf later turns the result into cells of a particular grid. A region uses four
// arguments and a disk three, which is why a value that follows is argument 5 for a region and
// argument 4 for a disk.
DsGridAreaArgs DsGridReadArea(const RValue* args, bool disk)
{
    DsGridAreaArgs area{disk, 0, 0, 0, 0, 0.0, 0.0, 0.0};
    if (disk) {
        area.xm = Arg_GetReal(args, 1);
        area.ym = Arg_GetReal(args, 2);
        area.r = Arg_GetReal(args, 3);
    } else {
        area.x1 = Arg_GetIndex(args, 1);
        area.y1 = Arg_GetIndex(args, 2);
        area.x2 = Arg_GetIndex(args, 3);
        area.y2 = Arg_GetIndex(args, 4);
    }
    return area;
}

// Needs a live grid, since the grid itself works out which cells the corners or the disk cover.
// Both shapes come back as one DsGridArea, so the actions, totals and searches need no separate
// disk code.
DsGridArea DsGridAreaOf(const CDS_Grid* grid, const DsGridAreaArgs& area)
{
    return area.disk ? grid->Disk(area.xm, area.ym, area.r) : grid->Region(area.x1, area.y1, area.x2, area.y2);
}

// A multiply reads the value as a number: a struct is converted before the grid is looked up.
ArgAs DsGridValueAs(DsCellAction action)
{
    // Set and add take the value as it is, so a string can still reach the grid with them.
    return action == DS_CELL_MULTIPLY ? ArgAs::Number : ArgAs::Itself;
}

void F_GridCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The sizes stay 64 bits wide until they are checked. Narrowed first, a width of 4294967297
    // would become 1 and the check would see a small grid.
    const int64_t width = Arg_GetInt64(args, 0);
    const int64_t height = Arg_GetInt64(args, 1);
    // A refused size answers -1, and no grid is allocated or added to the table.
    if (!DsGrid_SizeAllowed("ds_grid_create", width, height)) {
        Result_SetReal(result, -1.0);
        return;
    }
    DS_ResultNew(result, DS_AddStructure(DS_KIND_GRID, new CDS_Grid(int32_t(width), int32_t(height))));
}

void F_GridDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DS_DestroyArg(args, DS_KIND_GRID);
}

void F_GridCopy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both indexes are read before either grid is looked up. A missing destination ends the call
    // before the source is looked up, and a missing source leaves the destination as it was.
    const int32_t destinationIndex = Arg_GetInt32(args, 0);
    const int32_t sourceIndex = Arg_GetInt32(args, 1);
    CDS_Grid* destination = DsGrid(destinationIndex);
    if (!destination)
        return;
    if (CDS_Grid* source = DsGrid(sourceIndex))
        destination->CopyFrom(source);
}

void F_GridResize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int64_t width = Arg_GetInt64(args, 1);
    const int64_t height = Arg_GetInt64(args, 2);
    CDS_Grid* grid = DsGrid(index);
    // The size check runs only for a grid that exists, and the narrowing to 32 bits only after the
    // check has passed. A refused size leaves the grid as it is.
    if (grid && DsGrid_SizeAllowed("ds_grid_resize", width, height))
        grid->Resize(int32_t(width), int32_t(height));
}

void F_GridWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Written first so that a missing grid still answers 0.
    Result_SetReal(result, 0.0);
    if (CDS_Grid* grid = DsGridArg(args))
        Result_SetReal(result, grid->width);
}

void F_GridHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The same default as in F_GridWidth: 0 stands unless a grid is found.
    Result_SetReal(result, 0.0);
    if (CDS_Grid* grid = DsGridArg(args))
        Result_SetReal(result, grid->height);
}

void F_GridClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Clearing is a set over the whole grid. The corners are the first and last cells, so a grid 3
    // wide and 2 high passes (0, 0) and (2, 1).
    if (CDS_Grid* grid = DsGridArg(args))
        grid->ActionArea(grid->Region(0, 0, grid->width - 1, grid->height - 1), &args[1], DS_CELL_SET);
}

// Shared by set, add and multiply on one cell. The order matters: the arguments are read and the
// value settled first, then the grid is looked up and the cell checked, and the hold is taken
// last, just before the action that needs it.
void DsGridCellAction(RValue* args, DsCellAction action)
{
    const DsGridCellArgs at = DsGridReadCell(args);
    // Settled before the lookup, because converting a struct may run its valueOf, which could
    // destroy the grid a pointer was already taken from.
    const ArgSettled value(args, 3, DsGridValueAs(action));
    CDS_Grid* grid = DsGrid(at.grid);
    if (!grid || !DsGridCell(grid, at))
        return;
    // A struct cell's valueOf may destroy the grid.
    const DsHold hold(DS_KIND_GRID, at.grid);
    grid->Action(at.x, at.y, value.Value(), action);
}

void F_GridSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridCellAction(args, DS_CELL_SET);
}

// Without messages: a missing grid or a cell outside it is left alone.
void F_GridSetFast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const DsGridCellArgs at = DsGridReadCell(args);
    // Goes straight to the table instead of through DsGrid, which is what keeps a missing grid
    // silent. DS_SetGridAccess installs this function for ds_grid_set when access is not strict.
    auto* grid = static_cast<CDS_Grid*>(DsTable_Get(&g_DsTables[DS_KIND_GRID], at.grid));
    if (grid && grid->InBounds(at.x, at.y))
        grid->Store(grid->Cell(at.x, at.y), &args[3]);
}

// Stores the value and answers with that new value; F_GridSetPost answers with the one it
// replaced. A missing grid or cell leaves the result unwritten.
void F_GridSetPre(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const DsGridCellArgs at = DsGridReadCell(args);
    CDS_Grid* grid = DsGrid(at.grid);
    RValue* cell = grid ? DsGridCell(grid, at) : nullptr;
    if (!cell)
        return;
    grid->Store(cell, &args[3]);
    DS_CopyOut(&result, &args[3]);
}

void F_GridSetPost(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const DsGridCellArgs at = DsGridReadCell(args);
    CDS_Grid* grid = DsGrid(at.grid);
    RValue* cell = grid ? DsGridCell(grid, at) : nullptr;
    if (!cell)
        return;
    // The old value has to be copied out before the store overwrites the cell. With 5 in the cell
    // and 8 passed, the result is 5 and the cell then holds 8.
    DS_CopyOut(&result, cell);
    grid->Store(cell, &args[3]);
}

void F_GridAdd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridCellAction(args, DS_CELL_ADD);
}

void F_GridMultiply(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridCellAction(args, DS_CELL_MULTIPLY);
}

// The result is written only when the cell exists; otherwise it stays as the caller passed it.
void F_GridGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const DsGridCellArgs at = DsGridReadCell(args);
    CDS_Grid* grid = DsGrid(at.grid);
    if (const RValue* cell = grid ? DsGridCell(grid, at) : nullptr)
        DS_CopyOut(&result, cell);
}

// The silent counterpart of F_GridGet, installed by DS_SetGridAccess when access is not strict. A
// missing grid or an outside cell leaves the result unwritten.
void F_GridGetFast(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const DsGridCellArgs at = DsGridReadCell(args);
    auto* grid = static_cast<CDS_Grid*>(DsTable_Get(&g_DsTables[DS_KIND_GRID], at.grid));
    if (grid && grid->InBounds(at.x, at.y))
        DS_CopyOut(&result, grid->Cell(at.x, at.y));
}

// The area version of DsGridCellAction, with the same order: index, area and value are read before
// the lookup, and the grid is held while the action runs over its cells. The region and disk
// builtins differ only in the flag and the action they pass.
void DsGridAreaAction(RValue* args, bool disk, DsCellAction action)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const DsGridAreaArgs area = DsGridReadArea(args, disk);
    // The value follows the area: argument 4 after a disk's centre and radius, argument 5 after a
    // region's four corners.
    const ArgSettled value(args, disk ? 4 : 5, DsGridValueAs(action));
    CDS_Grid* grid = DsGrid(index);
    if (!grid)
        return;
    // A struct cell's valueOf may destroy the grid.
    const DsHold hold(DS_KIND_GRID, index);
    grid->ActionArea(DsGridAreaOf(grid, area), value.Value(), action);
}

void F_GridSetRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridAreaAction(args, false, DS_CELL_SET);
}

void F_GridAddRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridAreaAction(args, false, DS_CELL_ADD);
}

void F_GridMultiplyRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridAreaAction(args, false, DS_CELL_MULTIPLY);
}

void F_GridSetDisk(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridAreaAction(args, true, DS_CELL_SET);
}

void F_GridAddDisk(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridAreaAction(args, true, DS_CELL_ADD);
}

void F_GridMultiplyDisk(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridAreaAction(args, true, DS_CELL_MULTIPLY);
}

// Applies cells of one grid to another. Argument 0 is the grid that changes and argument 1 the
// source; the six that follow are passed on in the order they were given. There is no value
// argument, so nothing is settled here.
void DsGridRegionAction(RValue* args, DsCellAction action)
{
    int32_t read[8];
    // All eight are read before either lookup. The first two are structure indexes and the other
    // six are positions, hence the two ways of reading.
    for (int i = 0; i < 8; ++i)
        read[i] = i < 2 ? Arg_GetInt32(args, i) : Arg_GetIndex(args, i);
    // The changed grid is looked up first, and if it is missing the source is not looked up at
    // all.
    CDS_Grid* grid = DsGrid(read[0]);
    if (!grid)
        return;
    CDS_Grid* source = DsGrid(read[1]);
    if (!source)
        return;
    // A struct cell's valueOf may destroy either grid.
    const DsHold holdGrid(DS_KIND_GRID, read[0]);
    const DsHold holdSource(DS_KIND_GRID, read[1]);
    grid->ApplyGridRegion(source, read[2], read[3], read[4], read[5], read[6], read[7], action);
}

void F_GridSetGridRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridRegionAction(args, DS_CELL_SET);
}

void F_GridAddGridRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridRegionAction(args, DS_CELL_ADD);
}

void F_GridMultiplyGridRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridRegionAction(args, DS_CELL_MULTIPLY);
}

// Mixing strings and numbers is warned about.
void DsGridExtreme(RValue& result, RValue* args, bool disk, bool highest, const char* name)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const DsGridAreaArgs area = DsGridReadArea(args, disk);
    CDS_Grid* grid = DsGrid(index);
    if (!grid)
        return;
    bool mixed = false;
    // With no best cell the result stays unwritten. The warning below depends on the mixed flag
    // alone, so it does not replace the answer.
    if (const RValue* best = grid->Extreme(DsGridAreaOf(grid, area), highest, &mixed))
        DS_CopyOut(&result, best);
    if (mixed)
        g_pDebugConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
}

void F_GridGetMax(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridExtreme(result, args, false, true, "ds_grid_get_max");
}

void F_GridGetMin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridExtreme(result, args, false, false, "ds_grid_get_min");
}

void F_GridGetDiskMax(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridExtreme(result, args, true, true, "ds_grid_get_disk_max");
}

void F_GridGetDiskMin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridExtreme(result, args, true, false, "ds_grid_get_disk_min");
}

// Sum and mean of the cells holding a real; the region sum reads every cell as a number.
void DsGridTotal(RValue& result, RValue* args, bool disk, bool mean)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const DsGridAreaArgs area = DsGridReadArea(args, disk);
    CDS_Grid* grid = DsGrid(index);
    if (!grid)
        return;
    // A struct cell's valueOf may destroy the grid.
    const DsHold hold(DS_KIND_GRID, index);
    int64_t counted = 0;
    // The second argument is true for the region sum only; the region mean and both disk builtins
    // pass false. The number of cells counted comes back through the last argument.
    const double sum = grid->Sum(DsGridAreaOf(grid, area), !disk && !mean, &counted);
    // A mean over no counted cells answers 0 instead of dividing by zero. With a sum of 12 over 3
    // counted cells the mean is 4; cells that were not counted do not lower it.
    Result_SetReal(result, mean ? (counted ? sum / double(counted) : 0.0) : sum);
}

void F_GridGetSum(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridTotal(result, args, false, false);
}

void F_GridGetMean(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridTotal(result, args, false, true);
}

void F_GridGetDiskSum(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridTotal(result, args, true, false);
}

void F_GridGetDiskMean(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridTotal(result, args, true, true);
}

// Picks which part of one search result a builtin returns, so that six builtins can share
// DsGridSearch.
enum class DsGridAnswer { Exists, X, Y };

void DsGridSearch(RValue& result, RValue* args, bool disk, DsGridAnswer answer)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const DsGridAreaArgs area = DsGridReadArea(args, disk);
    CDS_Grid* grid = DsGrid(index);
    if (!grid)
        return;
    // Both start at -1, so a search that writes no position answers -1 for x and for y, which
    // cannot be mistaken for cell 0.
    int32_t x = -1;
    int32_t y = -1;
    // As in DsGridAreaAction, the value sought is argument 4 for a disk and 5 for a region. It is
    // passed on as it is, without being settled.
    const bool found = grid->Find(DsGridAreaOf(grid, area), &args[disk ? 4 : 5], &x, &y);
    switch (answer) {
    case DsGridAnswer::Exists:
        Result_SetReal(result, found ? 1.0 : 0.0);
        break;
    case DsGridAnswer::X:
        Result_SetReal(result, x);
        break;
    case DsGridAnswer::Y:
        Result_SetReal(result, y);
        break;
    }
}

void F_GridValueExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridSearch(result, args, false, DsGridAnswer::Exists);
}

void F_GridValueX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridSearch(result, args, false, DsGridAnswer::X);
}

void F_GridValueY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridSearch(result, args, false, DsGridAnswer::Y);
}

void F_GridValueDiskExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridSearch(result, args, true, DsGridAnswer::Exists);
}

void F_GridValueDiskX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridSearch(result, args, true, DsGridAnswer::X);
}

void F_GridValueDiskY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridSearch(result, args, true, DsGridAnswer::Y);
}

void F_GridShuffle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Grid* grid = DsGridArg(args))
        grid->Shuffle();
}

void F_GridWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Grid* grid = DsGridArg(args))
        DS_ResultWritten(result, grid);
}

void F_GridRead(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    // Read before the lookup, like the index, since it depends on the arguments alone.
    const bool legacy = DS_ArgLegacy(args, argc);
    if (CDS_Grid* grid = DsGrid(index))
        grid->Read(DS_ArgText(args, argc, 1), legacy);
}

void F_GridSort(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The column and direction are converted before the grid is looked up, so the pointer is used
    // as soon as it is obtained.
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t column = Arg_GetIndex(args, 1);
    const bool ascending = Arg_GetBool(args, 2);
    if (CDS_Grid* grid = DsGrid(index))
        grid->SortRows(column, ascending);
}

}  // namespace

// Switches how ds_grid_set and ds_grid_get treat a bad grid or cell: with a message when strict,
// silently otherwise. Only these two builtins are replaced, so ds_grid_add and the others keep
// their messages in both modes.
void DS_SetGridAccess(bool strict)
{
    // The flag and the two replacements change together, so code that reads the flag agrees with
    // the functions installed.
    g_DsGridChecks = strict;
    Function_Replace("ds_grid_set", strict ? F_GridSet : F_GridSetFast);
    Function_Replace("ds_grid_get", strict ? F_GridGet : F_GridGetFast);
}

namespace {

// The number after each function is its argument count and has to match what the function reads: a
// region builtin with a value takes the grid, four corners and the value, which makes 6, and its
// disk version takes 5. Set and get are listed here in their strict versions.
const BuiltinRow kDataStructuresGridRows[] = {
    {"ds_grid_create", F_GridCreate, 2, 0},
    {"ds_grid_destroy", F_GridDestroy, 1, 0},
    {"ds_grid_copy", F_GridCopy, 2, 0},
    {"ds_grid_resize", F_GridResize, 3, 0},
    {"ds_grid_width", F_GridWidth, 1, 0},
    {"ds_grid_height", F_GridHeight, 1, 0},
    {"ds_grid_clear", F_GridClear, 2, 0},
    {"ds_grid_set", F_GridSet, 4, 0},
    {"ds_grid_set_pre", F_GridSetPre, 4, 0},
    {"ds_grid_set_post", F_GridSetPost, 4, 0},
    {"ds_grid_add", F_GridAdd, 4, 0},
    {"ds_grid_multiply", F_GridMultiply, 4, 0},
    {"ds_grid_set_region", F_GridSetRegion, 6, 0},
    {"ds_grid_add_region", F_GridAddRegion, 6, 0},
    {"ds_grid_multiply_region", F_GridMultiplyRegion, 6, 0},
    {"ds_grid_set_disk", F_GridSetDisk, 5, 0},
    {"ds_grid_add_disk", F_GridAddDisk, 5, 0},
    {"ds_grid_multiply_disk", F_GridMultiplyDisk, 5, 0},
    {"ds_grid_set_grid_region", F_GridSetGridRegion, 8, 0},
    {"ds_grid_add_grid_region", F_GridAddGridRegion, 8, 0},
    {"ds_grid_multiply_grid_region", F_GridMultiplyGridRegion, 8, 0},
    {"ds_grid_get", F_GridGet, 3, 0},
    {"ds_grid_get_sum", F_GridGetSum, 5, 0},
    {"ds_grid_get_max", F_GridGetMax, 5, 0},
    {"ds_grid_get_min", F_GridGetMin, 5, 0},
    {"ds_grid_get_mean", F_GridGetMean, 5, 0},
    {"ds_grid_get_disk_sum", F_GridGetDiskSum, 4, 0},
    {"ds_grid_get_disk_max", F_GridGetDiskMax, 4, 0},
    {"ds_grid_get_disk_min", F_GridGetDiskMin, 4, 0},
    {"ds_grid_get_disk_mean", F_GridGetDiskMean, 4, 0},
    {"ds_grid_value_exists", F_GridValueExists, 6, 0},
    {"ds_grid_value_x", F_GridValueX, 6, 0},
    {"ds_grid_value_y", F_GridValueY, 6, 0},
    {"ds_grid_value_disk_exists", F_GridValueDiskExists, 5, 0},
    {"ds_grid_value_disk_x", F_GridValueDiskX, 5, 0},
    {"ds_grid_value_disk_y", F_GridValueDiskY, 5, 0},
    {"ds_grid_shuffle", F_GridShuffle, 1, 0},
    {"ds_grid_write", F_GridWrite, 1, 0},
    {"ds_grid_read", F_GridRead, 2, 0},
    {"ds_grid_sort", F_GridSort, 3, 0},
};

}  // namespace

// The array is local to this file and is reached through this span, which takes its length from
// the array, so a new row needs no count to be updated.
const std::span<const BuiltinRow> g_DataStructuresGridRows = kDataStructuresGridRows;
