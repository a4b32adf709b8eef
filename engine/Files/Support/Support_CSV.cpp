/*
 * Turns comma-separated text into a grid of strings in three passes over one buffer: count the
 * non-empty lines, cut them apart in place, then parse each into a row. The first line alone fixes
 * the grid's width, so CSV_LoadToGrid must split the text before it can count columns and create
 * the grid. The line pointers aim into the text buffer, which therefore has to outlive the
 * filling. Cells go through Grid_SetCellString, whose bounds check drops the surplus fields of
 * longer rows.
 */
#include "Files/Support/Support_CSV.h"

#include <cstring>

#include "Files/IO/Files/LoadSave.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Platform/MemoryManager.h"

namespace {

// Owns one memory manager block until its scope ends. Copying it would free the block twice.
struct OwnedBlock {
    void* block;
    ~OwnedBlock() { MemoryManager_Free(block); }
};

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Empty lines are not counted: a line ends at a CR or LF that does not
// directly follow a line start or another CR.
int CountLines(const char* text, int32_t size)
{
    bool crSeen = false;
    bool atLineStart = true;
    int count = 0;
    for (int32_t i = 0; i < size && text[i]; ++i) {
        const char c = text[i];
        if (c == '\r') {
            // In "a\r\n\r\nb" the first CR counts a, the LF after it is skipped because crSeen is
            // set, and the second pair adds nothing; b is counted after the loop, giving 2.
            if (!crSeen && !atLineStart)
                ++count;
            crSeen = true;
            atLineStart = false;
        } else if (c == '\n') {
            if (!crSeen && !atLineStart)
                ++count;
            atLineStart = true;
            crSeen = false;
        } else {
            crSeen = false;
            atLineStart = false;
        }
    }
    if (!crSeen && !atLineStart)
        ++count;
    return count;
}

// Ends every line with a NUL in place and records where each non-empty one starts.
void SplitLines(char* text, int32_t size, char** lines, int lineCount)
{
    bool lineStarts = true;
    int found = 0;
    for (int32_t i = 0; i < size && text[i]; ++i) {
        if (IsLineEnd(text[i])) {
            text[i] = '\0';
            lineStarts = true;
            continue;
        }
        // The limit keeps writes inside the array that CountLines sized.
        if (lineStarts && found < lineCount)
            lines[found++] = &text[i];
        lineStarts = false;
    }
}

// One plus the commas outside quoted fields.
int CountColumns(const char* line)
{
    int columns = 1;
    bool inQuotes = false;
    for (int i = 0; line[i]; ++i) {
        const char c = line[i];
        if (c == '"') {
            // A quote opens a field at its start and closes it before a comma or the line's end,
            // so a,"b,c",d has 3 columns. FillRow has to follow the same rule, or rows and width
            // disagree.
            if (!inQuotes && (i == 0 || line[i - 1] == ','))
                inQuotes = true;
            else if (inQuotes && (line[i + 1] == ',' || line[i + 1] == '\0'))
                inQuotes = false;
        } else if (c == ',' && !inQuotes) {
            ++columns;
        }
    }
    return columns;
}

// Collects one field at a time, storing it at each comma outside quotes and once more at the end,
// so "a," yields a and an empty string. A short row leaves its remaining cells as the grid was
// created.
void FillRow(CDS_Grid* grid, int row, const char* line)
{
    const size_t length = strlen(line);
    // Each input character adds at most one byte, so the line's length plus the NUL holds any
    // field.
    auto* field = static_cast<char*>(LX_ALLOC(length + 1, true));
    if (!field)
        return;
    bool inQuotes = false;
    bool atFieldStart = true;
    bool quotePending = false;
    int column = 0;
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = line[i];
        if (c == ',' && !inQuotes) {
            field[out] = '\0';
            Grid_SetCellString(grid, column++, row, field);
            out = 0;
            atFieldStart = true;
            continue;
        }
        if (c == '"') {
            if (inQuotes && (line[i + 1] == ',' || line[i + 1] == '\0')) {
                inQuotes = false;
            } else if (atFieldStart || i == 0) {
                inQuotes = true;
            } else if (quotePending) {
                // The second quote of a doubled pair: the field "a""b" is stored as a"b.
                field[out++] = '"';
                quotePending = false;
            } else {
                quotePending = true;
            }
        } else {
            field[out++] = c;
        }
        atFieldStart = false;
    }
    field[out] = '\0';
    Grid_SetCellString(grid, column, row, field);
    MemoryManager_Free(field);
}

uint8_t* ReadFile(const char* fileName, int32_t* size)
{
    // The save area is asked first, so a saved file takes precedence over a bundled one of the
    // same name.
    if (LoadSave_SaveFileExists(fileName))
        return LoadSave_ReadSaveFile(fileName, size);
    if (LoadSave_FileExistsInBundle(fileName))
        return LoadSave_ReadBundleFile(fileName, size);
    return nullptr;
}

}  // namespace

void Grid_SetCellString(CDS_Grid* grid, int column, int row, const char* text)
{
    if (!grid || !text || !grid->InBounds(column, row))
        return;
    RValue value;
    RValue_SetUndefined(&value);
    RValue_CreateString(&value, text);
    grid->Store(grid->Cell(column, row), &value);
    RValue_Free(&value);
}

// The column count is not used; the grid's own bounds limit each row.
bool CSV_FillGrid(char** lines, int lineCount, int, int gridIndex)
{
    int32_t gridCount;
    CDS_Grid** grids = DS_GetGridTable(&gridCount);
    if (!lines || gridIndex < 0 || gridIndex >= gridCount || !grids[gridIndex])
        return false;
    for (int row = 0; row < lineCount; ++row) {
        if (lines[row])
            FillRow(grids[gridIndex], row, lines[row]);
    }
    return true;
}

int32_t CSV_LoadToGrid(const char* fileName)
{
    int32_t size = 0;
    // Freed however the load ends: making the grid may raise a script error.
    const OwnedBlock text{ReadFile(fileName, &size)};
    if (!text.block)
        return -1;
    char* bytes = static_cast<char*>(text.block);
    const int lineCount = CountLines(bytes, size);
    if (lineCount < 1)
        return -1;
    const OwnedBlock lines{LX_ALLOC(uint64_t(lineCount) * sizeof(char*), true)};
    if (!lines.block)
        return -1;
    char** starts = static_cast<char**>(lines.block);
    SplitLines(bytes, size, starts, lineCount);
    const int columns = CountColumns(starts[0]);
    // One row per non-empty line. starts[0] is set by now, since lineCount is at least 1.
    const int32_t index = DsGrid_Create(columns, lineCount);
    if (index < 0)
        return -1;
    if (!CSV_FillGrid(starts, lineCount, columns, index)) {
        // Gives the slot back, so a failed fill leaves no grid behind.
        DS_DestroyIndex(DS_KIND_GRID, index);
        return -1;
    }
    return index;
}
