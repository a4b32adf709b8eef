#include "Files/Support/DS/Support_DSText.h"

#include <algorithm>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Value/String_Text.h"
#include "Platform/Console.h"

namespace {

// The fewest bytes one value takes in a mode: its kind, and in legacy mode a
// double and a string length beside it.
int64_t SmallestValue(int32_t mode)
{
    return mode == DS_MODE_LEGACY ? 16 : 4;
}

int64_t BytesLeft(const MemoryStream* stream)
{
    return stream->capacity > stream->position ? stream->capacity - stream->position : 0;
}

// The values the bytes left can hold.
int64_t ValuesIn(const MemoryStream* stream, int32_t mode)
{
    return BytesLeft(stream) / SmallestValue(mode);
}

// A count read from the text, held to what the bytes left can hold and to
// what is left of the text's budget, and taken from the budget. Every value
// and every row has a 4-byte field of its own, so a text holds no more of
// them, at all depths together, than its bytes can: a count past the budget
// claims what the text cannot hold.
int32_t Claim(const MemoryStream* stream, int32_t mode, int64_t* budget, int32_t count)
{
    if (count <= 0)
        return 0;
    *budget = std::min(*budget, ValuesIn(stream, mode));
    const int64_t held = std::min<int64_t>(count, *budget);
    *budget -= held;
    return int32_t(held);
}

// The text is two hex digits a byte: the bytes written stay within half the string limit.
constexpr uint64_t kMostWrittenBytes = STRING_MAX_BYTES / 2;

// True when count more bytes keep the text within the limit; otherwise the
// writer remembers the size it would have reached and writes nothing more.
bool Room(DsTextWriter* writer, uint64_t count)
{
    if (writer->passedLimit)
        return false;
    const uint64_t reached = uint64_t(writer->stream.position) + count;
    if (reached <= kMostWrittenBytes)
        return true;
    writer->passedLimit = reached;
    return false;
}

// The bytes a value's own fields take after its kind (an array's elements apart).
uint64_t FieldBytes(uint32_t kind, const RValue* value)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        return 8;
    case VALUE_STRING: {
        // A string without text is written as the empty string.
        const char* text = RValue_Text(value);
        return 4 + (text ? strlen(text) : 0);
    }
    case VALUE_ARRAY:
    case VALUE_INT32:
        return 4;
    default:
        return 0;
    }
}

void WriteAt(DsTextWriter* writer, const RValue* value, int32_t depth)
{
    MemoryStream* stream = &writer->stream;
    const uint32_t kind = RValue_Kind(value);
    // Checked before anything is written, so a long text is never copied.
    if (!Room(writer, 4 + FieldBytes(kind, value)))
        return;
    if (kind == VALUE_ARRAY && depth >= DS_MAX_NESTING) {
        g_pDebugConsole->Output("WriteValue: arrays nested deeper than %d levels are written as undefined\n",
                                DS_MAX_NESTING);
        MemoryStream_WriteInt32(stream, VALUE_UNDEFINED);
        return;
    }
    MemoryStream_WriteInt32(stream, int32_t(kind));
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        MemoryStream_WriteReal(stream, value->real);
        break;
    case VALUE_STRING:
        MemoryStream_WriteString(stream, RValue_Text(value));
        break;
    case VALUE_ARRAY: {
        const RefDynamicArrayOfRValue* array = value->arr;
        const int32_t length = array ? array->length : 0;
        MemoryStream_WriteInt32(stream, length);
        for (int32_t i = 0; i < length; ++i)
            WriteAt(writer, &array->items[i], depth + 1);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        MemoryStream_WriteInt64(stream, value->v64);
        break;
    case VALUE_UNDEFINED:
        break;
    case VALUE_INT32:
        MemoryStream_WriteInt32(stream, value->v32);
        break;
    default:
        g_pDebugConsole->Output("Attempting to WriteValue for unsupported type %d\n", int32_t(value->kind));
        break;
    }
}

void ReadAt(MemoryStream* stream, RValue* out, int32_t mode, int32_t depth, int64_t* budget);

void DSText_SetText(RValue* out, char* text)
{
    if (text)
        RValue_SetStringAdopt(out, text);
    else
        RValue_SetString(out, "");
}

void ReadString(MemoryStream* stream, RValue* out)
{
    char* text;
    MemoryStream_ReadString(stream, &text);
    DSText_SetText(out, text);
}

// Beyond the nesting bound the rest of the text is given up: every later read gives 0.
bool TooDeep(MemoryStream* stream, int32_t depth)
{
    if (depth < DS_MAX_NESTING)
        return false;
    stream->position = stream->capacity;
    return true;
}

// An array of count elements read in the mode, each one level deeper.
void ReadElements(MemoryStream* stream, RValue* out, int32_t count, int32_t mode, int32_t depth, int64_t* budget)
{
    count = Claim(stream, mode, budget, count);
    RefDynamicArrayOfRValue* array = Array_Create();
    out->arr = array;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    if (!Array_Resize(array, count))
        return;
    GCRootScope root(array);
    RValue element;
    RValue_SetUndefined(&element);
    for (int32_t i = 0; i < count; ++i) {
        ReadAt(stream, &element, mode, depth + 1, budget);
        RValue_Assign(&array->items[i], &element);
    }
    RValue_Free(&element);
}

// An array of rows, each an int32 count and that many values.
void ReadRows(MemoryStream* stream, RValue* out, int32_t rows, int32_t mode, int32_t depth, int64_t* budget)
{
    rows = Claim(stream, mode, budget, rows);
    RefDynamicArrayOfRValue* array = Array_Create();
    out->arr = array;
    out->flags = 0;
    out->kind = VALUE_ARRAY;
    if (!Array_Resize(array, rows))
        return;
    GCRootScope root(array);
    RValue row;
    RValue_SetUndefined(&row);
    for (int32_t i = 0; i < rows; ++i) {
        RValue_Free(&row);
        if (TooDeep(stream, depth + 1)) {
            RValue_SetUndefined(&row);
        } else {
            ReadElements(stream, &row, MemoryStream_ReadInt32(stream), mode, depth + 1, budget);
        }
        RValue_Assign(&array->items[i], &row);
    }
    RValue_Free(&row);
}

void ReadArray(MemoryStream* stream, RValue* out, int32_t mode, int32_t depth, int64_t* budget)
{
    if (TooDeep(stream, depth))
        return;
    const int32_t n = MemoryStream_ReadInt32(stream);
    if (mode == DS_MODE_FIRST || (mode == DS_MODE_SECOND && n != 1)) {
        ReadRows(stream, out, n, mode, depth, budget);
        return;
    }
    const int32_t count = mode == DS_MODE_SECOND ? MemoryStream_ReadInt32(stream) : n;
    ReadElements(stream, out, count, mode, depth, budget);
}

void ReadFirstVersion(MemoryStream* stream, RValue* out, int32_t kind, int32_t depth, int64_t* budget)
{
    switch (kind) {
    case VALUE_REAL:
        RValue_SetReal(out, MemoryStream_ReadReal(stream));
        break;
    case VALUE_STRING:
        ReadString(stream, out);
        break;
    case VALUE_ARRAY:
        ReadArray(stream, out, DS_MODE_FIRST, depth, budget);
        break;
    default:
        break;
    }
}

// The value itself was claimed by whoever counted it; what it holds is
// claimed here.
void ReadAt(MemoryStream* stream, RValue* out, int32_t mode, int32_t depth, int64_t* budget)
{
    RValue_Free(out);
    RValue_SetUndefined(out);
    const int32_t kind = MemoryStream_ReadInt32(stream);
    if (mode == DS_MODE_LEGACY) {
        MemoryStream_ReadReal(stream);
        ReadString(stream, out);
        return;
    }
    if (mode == DS_MODE_FIRST) {
        ReadFirstVersion(stream, out, kind, depth, budget);
        return;
    }
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        out->real = MemoryStream_ReadReal(stream);
        out->kind = uint32_t(kind);
        break;
    case VALUE_STRING:
        ReadString(stream, out);
        break;
    case VALUE_ARRAY:
        ReadArray(stream, out, mode, depth, budget);
        break;
    case VALUE_PTR:
        PointerValue_SetFromBytes(out, uint64_t(MemoryStream_ReadInt64(stream)), VALUE_PTR);
        break;
    case VALUE_INT64:
    case VALUE_REF:
        out->v64 = MemoryStream_ReadInt64(stream);
        out->kind = uint32_t(kind);
        break;
    case VALUE_UNDEFINED:
        break;
    case VALUE_INT32:
        out->v32 = MemoryStream_ReadInt32(stream);
        out->kind = VALUE_INT32;
        break;
    default:
        g_pDebugConsole->Output("Attempting to ReadValue for unsupported type %d\n", kind);
        break;
    }
}

}  // namespace

void WriteValue(DsTextWriter* writer, const RValue* value)
{
    WriteAt(writer, value, 0);
}

void DsTextReader_ReadValue(DsTextReader* reader, RValue* out)
{
    ReadAt(&reader->stream, out, reader->mode, 0, &reader->budget);
}

void DsTextWriter_Begin(DsTextWriter* writer, int32_t version)
{
    MemoryStream_Init(&writer->stream, 0);
    writer->passedLimit = 0;
    MemoryStream_WriteInt32(&writer->stream, version);
}

void DsTextWriter_WriteInt32(DsTextWriter* writer, int32_t value)
{
    if (Room(writer, 4))
        MemoryStream_WriteInt32(&writer->stream, value);
}

char* DsTextWriter_Finish(DsTextWriter* writer)
{
    char* text = nullptr;
    if (!writer->passedLimit)
        MemoryStream_ToHex(&writer->stream, &text);
    MemoryStream_Free(&writer->stream);
    if (writer->passedLimit)
        String_CheckSize(2 * writer->passedLimit);
    return text;
}

bool DsTextReader_Begin(DsTextReader* reader, const char* text, int32_t firstVersion, bool legacy)
{
    MemoryStream_Init(&reader->stream, 0);
    MemoryStream_FromHex(&reader->stream, text);
    const uint32_t step = uint32_t(MemoryStream_ReadInt32(&reader->stream)) - uint32_t(firstVersion);
    if (step > 2)
        return false;
    static constexpr int32_t kModes[3] = {DS_MODE_FIRST, DS_MODE_SECOND, DS_MODE_CURRENT};
    reader->mode = legacy ? int32_t(DS_MODE_LEGACY) : kModes[step];
    reader->budget = ValuesIn(&reader->stream, reader->mode);
    return true;
}

int32_t DsTextReader_Count(DsTextReader* reader, int32_t valuesPerEntry)
{
    const int32_t count = MemoryStream_ReadInt32(&reader->stream);
    if (count <= 0)
        return 0;
    reader->budget = std::min(reader->budget, ValuesIn(&reader->stream, reader->mode));
    const int32_t held = int32_t(std::min<int64_t>(count, reader->budget / valuesPerEntry));
    reader->budget -= int64_t(held) * valuesPerEntry;
    return held;
}

bool DsTextReader_Claim(DsTextReader* reader, int64_t values)
{
    reader->budget = std::min(reader->budget, ValuesIn(&reader->stream, reader->mode));
    if (values > reader->budget)
        return false;
    reader->budget -= values;
    return true;
}
