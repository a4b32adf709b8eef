// ds_grid work over the cells of a region or a disk: changing them all,
// their extremes, sums and the first cell holding a value.
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"

namespace {

bool GridArea_HoldsString(const RValue* value)
{
    return RValue_Kind(value) == VALUE_STRING;
}

// A cell read as an argument is, with its report for a value that is no
// number; a struct from a copy held for the collector.
double GridArea_Number(const RValue* cell)
{
    if (RValue_Kind(cell) != VALUE_OBJECT)
        return Arg_GetReal(cell, 0);
    const ArgItems copy(cell, 1);
    return Arg_GetReal(copy.Values(), 0);
}

}  // namespace

void CDS_Grid::ActionArea(const DsGridArea& area, const RValue* value, DsCellAction action)
{
    ForEachCell(area, [&](int32_t x, int32_t y, RValue*) {
        Action(x, y, value, action);
        return true;
    });
}

const RValue* CDS_Grid::Extreme(const DsGridArea& area, bool highest, bool* mixed) const
{
    const RValue* best = nullptr;
    *mixed = false;
    const int wanted = highest ? 1 : -1;
    ForEachCell(area, [&](int32_t, int32_t, RValue* cell) {
        if (!best) {
            best = cell;
            return true;
        }
        if (g_DsGridChecks && GridArea_HoldsString(best) != GridArea_HoldsString(cell))
            *mixed = true;
        if (RValue_Compare(cell, best, g_DsPrecision, false) == wanted)
            best = cell;
        return true;
    });
    return best;
}

double CDS_Grid::Sum(const DsGridArea& area, bool everyCell, int64_t* counted) const
{
    double sum = 0.0;
    *counted = 0;
    ForEachCell(area, [&](int32_t, int32_t, RValue* cell) {
        if (everyCell) {
            sum += GridArea_Number(cell);
        } else if (RValue_Kind(cell) == VALUE_REAL) {
            sum += cell->real;
            ++*counted;
        }
        return true;
    });
    return sum;
}

bool CDS_Grid::Find(const DsGridArea& area, const RValue* value, int32_t* x, int32_t* y) const
{
    *x = -1;
    *y = -1;
    ForEachCell(area, [&](int32_t cellX, int32_t cellY, RValue* cell) {
        if (RValue_Compare(cell, value, g_DsPrecision, false) != 0)
            return true;
        *x = cellX;
        *y = cellY;
        return false;
    });
    return *x >= 0;
}
