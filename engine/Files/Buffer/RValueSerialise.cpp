#include "Files/Buffer/RValueSerialise.h"

#include "Files/Buffer/Buffer_Items.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/Array.h"

namespace {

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
// out holds nothing on entry and always holds a value it owns on return, so
// a value cut short is released whole.
bool ReadSerialisedValue(BufferItemReader& in, RValue* out, int depth, ItemBudget* budget)
{
    if (--budget->items < 0)
        return false;
    const int32_t kind = in.S32();
    if (!in.whole)
        return false;
    const uint32_t base = uint32_t(kind) & KIND_MASK;
    switch (base) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        const double real = in.F64();
        if (out) {
            out->real = real;
            out->kind = base;
        }
        return in.whole;
    }
    case VALUE_STRING: {
        if (!out) {
            in.SkipString();
            return in.whole;
        }
        return in.StringValue(out);
    }
    case VALUE_ARRAY: {
        const int32_t length = in.S32();
        if (!in.whole || length < 0 || length > budget->items || depth >= RVALUE_SERIALISE_MAX_DEPTH)
            return false;
        RefDynamicArrayOfRValue* array = nullptr;
        if (out) {
            array = Array_Create();
            Array_Resize(array, length);
            out->arr = array;
            out->kind = VALUE_ARRAY;
        }
        for (int32_t i = 0; i < length; ++i) {
            RValue* item = array ? Array_GetItemPtr(array, i) : nullptr;
            if (!ReadSerialisedValue(in, item, depth + 1, budget))
                return false;
        }
        return true;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: {
        // A saved address names nothing in this run, and a save may have
        // been changed: a pointer loads as undefined.
        const uint64_t payload = in.U64();
        if (out && in.whole) {
            out->v64 = base == VALUE_PTR ? 0 : int64_t(payload);
            out->kind = base == VALUE_PTR ? VALUE_UNDEFINED : base;
        }
        return in.whole;
    }
    case VALUE_INT32: {
        const int32_t payload = in.S32();
        if (out && in.whole) {
            out->v32 = payload;
            out->kind = base;
        }
        return in.whole;
    }
    default:
        // A struct, method or other object without its pointer would crash whoever used it.
        if (out)
            out->kind = KeepsKindWithoutPayload(base) ? base : VALUE_UNDEFINED;
        return true;
    }
}

bool SerialiseAt(const RValue* v, IBuffer* buffer, int depth)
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
        if (depth >= RVALUE_SERIALISE_MAX_DEPTH)
            return false;
        const int32_t length = v->arr ? Array_GetLength(v->arr) : 0;
        WriteNumber(buffer, BUFFER_S32, length);
        for (int32_t i = 0; i < length; ++i) {
            if (!SerialiseAt(Array_GetItemPtr(v->arr, i), buffer, depth + 1))
                return false;
        }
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
    return true;
}

}  // namespace

bool RValue_Serialise(const RValue* v, IBuffer* buffer)
{
    return SerialiseAt(v, buffer, 0);
}

bool RValue_Deserialise(RValue* v, IBuffer* buffer)
{
    const int32_t cursor = buffer->cursor;
    const int32_t phase = buffer->wrapPhase;
    ItemBudget budget = BudgetOf(buffer);
    BufferItemReader in{buffer};
    RValue read;
    RValue_SetUndefined(&read);
    if (!ReadSerialisedValue(in, &read, 0, &budget)) {
        RValue_Free(&read);
        buffer->cursor = cursor;
        buffer->wrapPhase = phase;
        return false;
    }
    RValue_Free(v);
    *v = read;
    return true;
}

bool RValue_SkipSerialised(IBuffer* buffer)
{
    ItemBudget budget = BudgetOf(buffer);
    BufferItemReader in{buffer};
    return ReadSerialisedValue(in, nullptr, 0, &budget);
}
