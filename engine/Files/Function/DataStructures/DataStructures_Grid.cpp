// The ds_grid builtins: cells, regions, disks, regions of another grid,
// statistics, searches, shuffle, sort and the text form.
#include "Files/Code/Code_Function.h"
#include "Files/Function/DataStructures/DataStructures_Args.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/DataStructures/DataStructures_Rows.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/Console.h"

namespace {

CDS_Grid* DsGridArg(const RValue* args, int index = 0)
{
    return DS_ArgStructure<CDS_Grid>(args, index, DS_KIND_GRID);
}

// The cell (x, y) of arguments 1 and 2, or null after the bounds message.
RValue* DsGridCellArg(CDS_Grid* grid, const RValue* args)
{
    const int32_t x = Arg_GetInt32(args, 1);
    const int32_t y = Arg_GetInt32(args, 2);
    if (grid->InBounds(x, y))
        return grid->Cell(x, y);
    g_pDebugConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", Arg_GetInt32(args, 0),
                            x, y, grid->width, grid->height);
    return nullptr;
}

DsGridArea DsGridRegionArg(const CDS_Grid* grid, const RValue* args)
{
    return grid->Region(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

DsGridArea DsGridDiskArg(const CDS_Grid* grid, const RValue* args)
{
    return grid->Disk(Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

DsGridArea DsGridAreaArg(const CDS_Grid* grid, const RValue* args, bool disk)
{
    return disk ? DsGridDiskArg(grid, args) : DsGridRegionArg(grid, args);
}

void F_GridCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int64_t width = Arg_GetInt64(args, 0);
    const int64_t height = Arg_GetInt64(args, 1);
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
    CDS_Grid* destination = DsGridArg(args, 0);
    if (!destination)
        return;
    if (CDS_Grid* source = DsGridArg(args, 1))
        destination->CopyFrom(source);
}

void F_GridResize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Grid* grid = DsGridArg(args);
    const int64_t width = Arg_GetInt64(args, 1);
    const int64_t height = Arg_GetInt64(args, 2);
    if (grid && DsGrid_SizeAllowed("ds_grid_resize", width, height))
        grid->Resize(int32_t(width), int32_t(height));
}

void F_GridWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (CDS_Grid* grid = DsGridArg(args))
        Result_SetReal(result, grid->width);
}

void F_GridHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (CDS_Grid* grid = DsGridArg(args))
        Result_SetReal(result, grid->height);
}

void F_GridClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Grid* grid = DsGridArg(args))
        grid->ActionArea(grid->Region(0, 0, grid->width - 1, grid->height - 1), &args[1], DS_CELL_SET);
}

void DsGridCellAction(RValue* args, DsCellAction action)
{
    CDS_Grid* grid = DsGridArg(args);
    if (RValue* cell = grid ? DsGridCellArg(grid, args) : nullptr)
        grid->Action(cell, &args[3], action);
}

void F_GridSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    DsGridCellAction(args, DS_CELL_SET);
}

// Without messages: a missing grid or a cell outside it is left alone.
void F_GridSetFast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    auto* grid = static_cast<CDS_Grid*>(DsTable_Get(&g_DsTables[DS_KIND_GRID], Arg_GetInt32(args, 0)));
    const int32_t x = Arg_GetInt32(args, 1);
    const int32_t y = Arg_GetInt32(args, 2);
    if (grid && grid->InBounds(x, y))
        grid->Store(grid->Cell(x, y), &args[3]);
}

void F_GridSetPre(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Grid* grid = DsGridArg(args);
    RValue* cell = grid ? DsGridCellArg(grid, args) : nullptr;
    if (!cell)
        return;
    grid->Store(cell, &args[3]);
    DS_CopyOut(&result, &args[3]);
}

void F_GridSetPost(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Grid* grid = DsGridArg(args);
    RValue* cell = grid ? DsGridCellArg(grid, args) : nullptr;
    if (!cell)
        return;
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

void F_GridGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CDS_Grid* grid = DsGridArg(args);
    if (const RValue* cell = grid ? DsGridCellArg(grid, args) : nullptr)
        DS_CopyOut(&result, cell);
}

void F_GridGetFast(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    auto* grid = static_cast<CDS_Grid*>(DsTable_Get(&g_DsTables[DS_KIND_GRID], Arg_GetInt32(args, 0)));
    const int32_t x = Arg_GetInt32(args, 1);
    const int32_t y = Arg_GetInt32(args, 2);
    if (grid && grid->InBounds(x, y))
        DS_CopyOut(&result, grid->Cell(x, y));
}

void DsGridAreaAction(RValue* args, bool disk, DsCellAction action)
{
    if (CDS_Grid* grid = DsGridArg(args))
        grid->ActionArea(DsGridAreaArg(grid, args, disk), &args[disk ? 4 : 5], action);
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

void DsGridRegionAction(RValue* args, DsCellAction action)
{
    CDS_Grid* grid = DsGridArg(args, 0);
    if (!grid)
        return;
    CDS_Grid* source = DsGridArg(args, 1);
    if (!source)
        return;
    grid->ApplyGridRegion(source, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                          Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7), action);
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
    CDS_Grid* grid = DsGridArg(args);
    if (!grid)
        return;
    bool mixed = false;
    if (const RValue* best = grid->Extreme(DsGridAreaArg(grid, args, disk), highest, &mixed))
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
    CDS_Grid* grid = DsGridArg(args);
    if (!grid)
        return;
    int64_t counted = 0;
    const double sum = grid->Sum(DsGridAreaArg(grid, args, disk), !disk && !mean, &counted);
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

enum class DsGridAnswer { Exists, X, Y };

void DsGridSearch(RValue& result, RValue* args, bool disk, DsGridAnswer answer)
{
    CDS_Grid* grid = DsGridArg(args);
    if (!grid)
        return;
    int32_t x = -1;
    int32_t y = -1;
    const bool found = grid->Find(DsGridAreaArg(grid, args, disk), &args[disk ? 4 : 5], &x, &y);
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
    if (CDS_Grid* grid = DsGridArg(args))
        grid->Read(DS_ArgText(args, argc, 1), DS_ArgLegacy(args, argc));
}

void F_GridSort(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CDS_Grid* grid = DsGridArg(args))
        grid->SortRows(Arg_GetInt32(args, 1), Arg_GetBool(args, 2));
}

}  // namespace

void DS_SetGridAccess(bool strict)
{
    g_DsGridChecks = strict;
    Function_Replace("ds_grid_set", strict ? F_GridSet : F_GridSetFast);
    Function_Replace("ds_grid_get", strict ? F_GridGet : F_GridGetFast);
}

namespace {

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

const std::span<const BuiltinRow> g_DataStructuresGridRows = kDataStructuresGridRows;
