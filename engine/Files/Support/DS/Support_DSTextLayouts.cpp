// The fields each structure kind writes after its version, and the readers
// that fill a structure from them.
#include <cstring>

#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSPriority.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Files/Support/DS/Support_DSQueue.h"
#include "Files/Support/DS/Support_DSStack.h"
#include "Files/Support/DS/Support_DSText.h"

namespace {

// Added to a kind's first version: a stack writes 101 + 2 = 103, which DsTextReader_Begin sees as
// step 2 and reads in DS_MODE_CURRENT.
constexpr int32_t kCurrent = 2;

void WriteValues(DsTextWriter* writer, const RValue* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        WriteValue(writer, &values[i]);
}

// Reads count values into cells that hold nothing they own.
void ReadValues(DsTextReader* reader, RValue* cells, int32_t count, DS_GCProxy** proxy, int32_t kind, void* owner)
{
    // One temporary serves the whole loop. Each read frees what it held before, so only the last
    // value is left to free at the end.
    RValue value;
    RValue_SetUndefined(&value);
    for (int32_t i = 0; i < count; ++i) {
        DsTextReader_ReadValue(reader, &value);
        DS_Store(&cells[i], &value, proxy, kind, owner);
    }
    RValue_Free(&value);
}

// Storage of count values read from the text, into an array that holds
// nothing it owns; false when it cannot grow.
bool ReadInto(DsValues* values, DsTextReader* reader, int32_t count, int32_t kind, void* owner)
{
    if (!DsValues_Reserve(values, count, kind))
        return false;
    ReadValues(reader, values->items, count, &values->proxy, kind, owner);
    return true;
}

// The list's and the stack's form: the count, then that many values.
char* WriteCounted(const DsValues* values, int32_t count, int32_t firstVersion)
{
    DsTextWriter writer;
    DsTextWriter_Begin(&writer, firstVersion + kCurrent);
    DsTextWriter_WriteInt32(&writer, count);
    WriteValues(&writer, values->items, count);
    return DsTextWriter_Finish(&writer);
}

// A text of the wrong version returns before Clear and leaves the old contents alone; a failure to
// reserve comes after it, so they are gone by then. The count is limited by the bytes that follow:
// if it says 1000 with 40 bytes left in the current mode, at 4 bytes a value, n is 10.
template <typename Counted>
bool ReadCounted(Counted* structure, const char* text, bool legacy, int32_t firstVersion, int32_t kind)
{
    DsTextReader reader;
    if (!DsTextReader_Begin(&reader, text, firstVersion, legacy))
        return false;
    const int32_t n = DsTextReader_Count(&reader, 1);
    structure->Clear();
    if (!ReadInto(structure, &reader, n, kind, structure))
        return false;
    structure->count = n;
    return true;
}

}  // namespace

void CDS_Stack::Write(char** out) const
{
    *out = WriteCounted(this, count, DS_VERSION_STACK);
}

bool CDS_Stack::Read(const char* text, bool legacy)
{
    return ReadCounted(this, text, legacy, DS_VERSION_STACK, DS_KIND_STACK);
}

void CDS_Queue::Write(char** out) const
{
    DsTextWriter writer;
    DsTextWriter_Begin(&writer, DS_VERSION_QUEUE + kCurrent);
    DsTextWriter_WriteInt32(&writer, end);
    DsTextWriter_WriteInt32(&writer, head);
    DsTextWriter_WriteInt32(&writer, capacity);
    // Every slot up to capacity is written, not just those from head to end, so both positions can
    // be read back without shifting anything.
    WriteValues(&writer, items, capacity);
    *out = DsTextWriter_Finish(&writer);
}

bool CDS_Queue::Read(const char* text, bool legacy)
{
    DsTextReader reader;
    if (!DsTextReader_Begin(&reader, text, DS_VERSION_QUEUE, legacy))
        return false;
    const int32_t newEnd = MemoryStream_ReadInt32(&reader.stream);
    const int32_t newHead = MemoryStream_ReadInt32(&reader.stream);
    // This is the written capacity cut to what the text can hold, so a shortened text fails the
    // test below. With end 5, capacity 16 and 12 bytes left in the current mode, n is 3 and the
    // text is refused while the old queue is still whole.
    const int32_t n = DsTextReader_Count(&reader, 1);
    // The slots read must hold the queue: 0 <= head <= end <= capacity.
    if (newHead < 0 || newHead > newEnd || newEnd > n)
        return false;
    Clear();
    if (!ReadInto(this, &reader, n, DS_KIND_QUEUE, this))
        return false;
    head = newHead;
    end = newEnd;
    return true;
}

void CDS_List::Write(char** out) const
{
    *out = WriteCounted(this, count, DS_VERSION_LIST);
}

bool CDS_List::Read(const char* text, bool legacy)
{
    return ReadCounted(this, text, legacy, DS_VERSION_LIST, DS_KIND_LIST);
}

void CDS_Map::Write(char** out) const
{
    DsTextWriter writer;
    DsTextWriter_Begin(&writer, DS_VERSION_MAP + kCurrent);
    DsTextWriter_WriteInt32(&writer, count);
    ForEach([&writer](DsMapNode* node) {
        WriteValue(&writer, &node->key);
        WriteValue(&writer, &node->value);
    });
    *out = DsTextWriter_Finish(&writer);
}

bool CDS_Map::Read(const char* text)
{
    // Unlike the other readers here, this one clears before it looks at the text, so a refused
    // text leaves the map without its old entries.
    Clear();
    // Two characters are needed because the legacy form is recognised by its second one.
    if (!text || !text[0] || !text[1])
        return false;
    if (DsText_IsLegacyMapText(text))
        return DsText_ReadLegacyMap(this, text);
    DsTextReader reader;
    if (!DsTextReader_Begin(&reader, text, DS_VERSION_MAP, false))
        return false;
    // An entry costs two values, its key and its value, so 40 bytes left allow at most 5 entries.
    const int32_t n = DsTextReader_Count(&reader, 2);
    RValue key;
    RValue value;
    RValue_SetUndefined(&key);
    RValue_SetUndefined(&value);
    for (int32_t i = 0; i < n; ++i) {
        DsTextReader_ReadValue(&reader, &key);
        DsTextReader_ReadValue(&reader, &value);
        Add(&key, &value);
    }
    RValue_Free(&key);
    RValue_Free(&value);
    return true;
}

void CDS_Priority::Write(char** out) const
{
    DsTextWriter writer;
    DsTextWriter_Begin(&writer, DS_VERSION_PRIORITY + kCurrent);
    DsTextWriter_WriteInt32(&writer, count);
    // All priorities come first and then all values, not in pairs. Read must fill the two arrays
    // in this same order.
    WriteValues(&writer, priorities, count);
    WriteValues(&writer, values, count);
    *out = DsTextWriter_Finish(&writer);
}

bool CDS_Priority::Read(const char* text, bool legacy)
{
    DsTextReader reader;
    if (!DsTextReader_Begin(&reader, text, DS_VERSION_PRIORITY, legacy))
        return false;
    // Two values are claimed per entry, which covers both arrays, so the second ReadValues needs
    // no count of its own.
    const int32_t n = DsTextReader_Count(&reader, 2);
    Clear();
    if (!Reserve(n))
        return false;
    ReadValues(&reader, priorities, n, &proxy, DS_KIND_PRIORITY, this);
    ReadValues(&reader, values, n, &proxy, DS_KIND_PRIORITY, this);
    count = n;
    Refit();
    return true;
}

void CDS_Grid::Write(char** out) const
{
    DsTextWriter writer;
    DsTextWriter_Begin(&writer, DS_VERSION_GRID + kCurrent);
    DsTextWriter_WriteInt32(&writer, width);
    DsTextWriter_WriteInt32(&writer, height);
    if (cells) {
        // Cells go column by column: a grid 2 wide and 3 high writes (0,0), (0,1), (0,2), then
        // (1,0) and so on. Read walks them the same way, and swapping the loops on one side would
        // misplace the cells.
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t y = 0; y < height; ++y)
                WriteValue(&writer, Cell(x, y));
        }
    }
    *out = DsTextWriter_Finish(&writer);
}

bool CDS_Grid::Read(const char* text, bool legacy)
{
    DsTextReader reader;
    if (!DsTextReader_Begin(&reader, text, DS_VERSION_GRID, legacy))
        return false;
    const int32_t newWidth = MemoryStream_ReadInt32(&reader.stream);
    const int32_t newHeight = MemoryStream_ReadInt32(&reader.stream);
    // Widened before multiplying, since 70000 by 70000 is 4,900,000,000 and would overflow an
    // int32. A zero or negative side counts as no cells and claims nothing.
    const int64_t cellCount = newWidth > 0 && newHeight > 0 ? int64_t(newWidth) * newHeight : 0;
    // A size the bytes left cannot fill is refused: the grid stays as it was.
    if (cellCount > DS_MAX_ITEMS || !DsTextReader_Claim(&reader, cellCount) || !Reset(newWidth, newHeight))
        return false;
    RValue value;
    RValue_SetUndefined(&value);
    // The bounds are the grid's own after Reset, and cells is tested because a grid may have no
    // array, as Write also allows for.
    for (int32_t x = 0; x < width && cells; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            DsTextReader_ReadValue(&reader, &value);
            Store(Cell(x, y), &value);
        }
    }
    RValue_Free(&value);
    return true;
}
