// Comma-separated text files read into a new ds_grid of strings: one row per
// non-empty line, one column per field of the first line.
#pragma once

#include <cstdint>

class CDS_Grid;

// The index of a new grid, or -1 when the file is missing, empty or too large.
int32_t CSV_LoadToGrid(const char* fileName);
// Fills the grid's rows from the lines; false for no lines or a grid index outside the table.
bool CSV_FillGrid(char** lines, int lineCount, int columns, int gridIndex);
// Stores a string in one cell; nothing for a null grid or text or a cell outside the grid.
void Grid_SetCellString(CDS_Grid* grid, int column, int row, const char* text);
