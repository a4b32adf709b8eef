#include "Files/Buffer/RValueSerialise.h"

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/Array.h"

namespace {

// Arrays nested deeper than this are refused rather than read on the stack.
constexpr int kMaxDepth = 1000;
// The smallest item: a kind word with no payload.
constexpr int32_t kMinItemBytes = 4;

void WriteNumber(IBuffer* buffer, int32_t type, double number)
{
    RValue value;
    RValue_SetReal(&value, number);
    buffer->Write(type, &value);
}

void Write64(IBuffer* buffer, int64_t payload)
{
    RValue value;
    value.v64 = payload;
    value.flags = 0;
    value.kind = VALUE_INT64;
    buffer->Write(BUFFER_U64, &value);
}

// Reads one item of a buffer type; false when it does not lie in the buffer.
bool ReadItem(IBuffer* buffer, int32_t type, RValue* out)
{
    RValue_SetUndefined(out);
    return buffer->Read(type, out) == BUFFER_OK;
}

bool ReadInt32(IBuffer* buffer, int32_t* out)
{
    RValue item;
    if (!ReadItem(buffer, BUFFER_S32, &item))
        return false;
    *out = item.v32;
    return true;
}

// The items a value may still hold: each takes at least a kind word of the
// bytes that were left when the read began (a wrap buffer never runs out).
struct ItemBudget {
    int64_t items;
};

ItemBudget BudgetOf(const IBuffer* buffer)
{
    return {buffer->cursor < buffer->size ? (buffer->size - buffer->cursor) / kMinItemBytes : 0};
}

// Kinds whose payload is not saved and that are sound without one.
bool KeepsKindWithoutPayload(uint32_t kind)
{
    return kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET;
}

// Reads one value; with a null out it only checks that the value is whole.
bool ReadSerialisedValue(IBuffer* buffer, RValue* out, int depth, ItemBudget* budget)
{
    if (--budget->items < 0)
        return false;
    int32_t kind;
    if (!ReadInt32(buffer, &kind))
        return false;
    RValue item;
    switch (uint32_t(kind) & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (!ReadItem(buffer, BUFFER_F64, &item))
            return false;
        if (out)
            out->real = item.real;
        break;
    case VALUE_STRING:
        if (!ReadItem(buffer, BUFFER_STRING, &item))
            return false;
        if (out)
            out->str = item.str;
        else
            RValue_Free(&item);
        break;
    case VALUE_ARRAY: {
        int32_t length;
        if (!ReadInt32(buffer, &length) || length < 0 || length > budget->items || depth >= kMaxDepth)
            return false;
        RefDynamicArrayOfRValue* array = nullptr;
        if (out) {
            array = Array_Create();
            Array_Resize(array, length);
            out->arr = array;
        }
        for (int32_t i = 0; i < length; ++i) {
            if (!ReadSerialisedValue(buffer, array ? Array_GetItemPtr(array, i) : nullptr, depth + 1, budget))
                return false;
        }
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        if (!ReadItem(buffer, BUFFER_U64, &item))
            return false;
        if (out)
            out->v64 = item.v64;
        break;
    case VALUE_INT32:
        if (!ReadItem(buffer, BUFFER_S32, &item))
            return false;
        if (out)
            out->v32 = item.v32;
        break;
    default:
        // A struct, method or other object without its pointer would crash whoever used it.
        if (out && !KeepsKindWithoutPayload(uint32_t(kind) & KIND_MASK))
            kind = VALUE_UNDEFINED;
        break;
    }
    if (out)
        out->kind = uint32_t(kind) & KIND_MASK;
    return true;
}

}  // namespace

void RValue_Serialise(const RValue* v, IBuffer* buffer)
{
    WriteNumber(buffer, BUFFER_U32, double(v->kind));
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        WriteNumber(buffer, BUFFER_F64, v->real);
        break;
    case VALUE_STRING:
        buffer->WriteString(RValue_Text(v));
        break;
    case VALUE_ARRAY: {
        const int32_t length = v->arr ? Array_GetLength(v->arr) : 0;
        WriteNumber(buffer, BUFFER_S32, length);
        for (int32_t i = 0; i < length; ++i)
            RValue_Serialise(Array_GetItemPtr(v->arr, i), buffer);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        Write64(buffer, v->v64);
        break;
    case VALUE_INT32:
        WriteNumber(buffer, BUFFER_S32, v->v32);
        break;
    default:
        break;
    }
}

bool RValue_Deserialise(RValue* v, IBuffer* buffer)
{
    const int32_t cursor = buffer->cursor;
    const int32_t phase = buffer->wrapPhase;
    ItemBudget budget = BudgetOf(buffer);
    const bool whole = ReadSerialisedValue(buffer, nullptr, 0, &budget);
    buffer->cursor = cursor;
    buffer->wrapPhase = phase;
    if (!whole)
        return false;
    RValue_Free(v);
    v->v64 = 0;
    v->flags = 0;
    budget = BudgetOf(buffer);
    ReadSerialisedValue(buffer, v, 0, &budget);
    return true;
}

bool RValue_SkipSerialised(IBuffer* buffer)
{
    ItemBudget budget = BudgetOf(buffer);
    return ReadSerialisedValue(buffer, nullptr, 0, &budget);
}
