// ds_grid: a rectangle of script values addressed by column and row, with
// cell arithmetic over single cells, regions, disks and regions of another
// grid, statistics, searches, a shuffle and a sort of rows.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class DS_GCProxy;

enum DsCellAction : int32_t {
    DS_CELL_SET = 0,
    DS_CELL_ADD = 1,
    DS_CELL_MULTIPLY = 2,
};

// Cells visited by a region or a disk, column by column.
struct DsGridArea {
    int32_t x0, x1, y0, y1;
    bool disk;
    double xm, ym, r;
};

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    bool InBounds(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    RValue* Cell(int32_t x, int32_t y) const { return &cells[x + int64_t(y) * width]; }

    // Keeps the cells inside both sizes; new cells are real 0.
    bool Resize(int32_t newWidth, int32_t newHeight);
    // Every cell released; a new block of real 0 cells of that size.
    bool Reset(int32_t newWidth, int32_t newHeight);
    void Store(RValue* cell, const RValue* value);
    // The cell (x, y), which must be in the grid, changed by the value. A
    // multiply converts a struct in either from a held copy: its valueOf may
    // destroy or resize the grid (held by the caller), and the product goes
    // to the cell only while it is still in the grid.
    void Action(int32_t x, int32_t y, const RValue* value, DsCellAction action);
    void CopyFrom(const CDS_Grid* source);
    // A region of the source (which may be this grid) placed at (xpos, ypos).
    void ApplyGridRegion(const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                         int32_t ypos, DsCellAction action);
    DsGridArea Region(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    DsGridArea Disk(double xm, double ym, double r) const;

    template <typename Visit>
    void ForEachCell(const DsGridArea& area, Visit visit) const
    {
        for (int32_t x = area.x0; x <= area.x1; ++x) {
            for (int32_t y = area.y0; y <= area.y1; ++y) {
                if (area.disk && !((x - area.xm) * (x - area.xm) + (y - area.ym) * (y - area.ym) <= area.r * area.r))
                    continue;
                // A visit's script code may have shrunk the grid.
                if (!InBounds(x, y))
                    continue;
                if (!visit(x, y, Cell(x, y)))
                    return;
            }
        }
    }

    // Every cell of the area changed by the value with the action.
    void ActionArea(const DsGridArea& area, const RValue* value, DsCellAction action);
    // The first cell visited of the highest (or lowest) value; null for an
    // area without cells. *mixed: with the grid checks on, strings and
    // numbers were compared.
    const RValue* Extreme(const DsGridArea& area, bool highest, bool* mixed) const;
    // With everyCell, every cell read as a number (a struct from a held copy,
    // its valueOf free to destroy or resize the grid the caller holds);
    // otherwise the cells holding a real, counted in *counted.
    double Sum(const DsGridArea& area, bool everyCell, int64_t* counted) const;
    // The first cell visited equal to the value; false, with -1 and -1, when none is.
    bool Find(const DsGridArea& area, const RValue* value, int32_t* x, int32_t* y) const;

    void Shuffle();
    void SortRows(int32_t column, bool ascending);

    void Write(char** out) const;
    bool Read(const char* text, bool legacy);
    void MarkValues() const;

    RValue* cells = nullptr;
    int32_t width;
    int32_t height;
    DS_GCProxy* proxy = nullptr;

private:
    int64_t CellCount() const;
};

// Whether a grid of that size may be made; false, reported, for a side that is
// negative or past the 32-bit range (sizes are read whole, not wrapped) or past
// the cell limit.
bool DsGrid_SizeAllowed(const char* what, int64_t width, int64_t height);
