/*
 * Grows, shrinks, pops and compares arrays of script values while keeping reference counts right.
 * Edits move elements as raw bytes, so whoever moves an element must clear or overwrite the slot
 * it left before Array_Resize can free it. Comparison walks both arrays together and recurses into
 * nested ones, passing down a chain of the pairs already open on the stack.
 */
#include "Files/Function/Array_Edit.h"

#include <cstring>

#include "Files/Code/RValueConvert.h"

namespace {

// The pairs being compared further out, to stop at a cycle.
struct ComparePair {
    const RefDynamicArrayOfRValue* a;
    const RefDynamicArrayOfRValue* b;
    const ComparePair* outer;
};

int32_t LengthOf(const RefDynamicArrayOfRValue* array)
{
    return array ? array->length : 0;
}

int CompareArrays(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b, const ComparePair* outer)
{
    // A pair met again inside itself counts as equal here, so the elements outside the cycle
    // decide.
    for (const ComparePair* pair = outer; pair; pair = pair->outer) {
        if (pair->a == a && pair->b == b)
            return 0;
    }
    const int32_t length = LengthOf(a);
    // A null array has length 0, so it equals an empty one and is never dereferenced below.
    // Lengths 2 and 5 give 3: positive when b is longer.
    if (length != LengthOf(b))
        return LengthOf(b) - length;
    const ComparePair here{a, b, outer};
    for (int32_t i = 0; i < length; ++i) {
        const RValue* x = &a->items[i];
        const RValue* y = &b->items[i];
        // The operands go in as y, x to keep the sign of the length test.
        const int result = x->kind == VALUE_ARRAY && y->kind == VALUE_ARRAY
                               ? CompareArrays(x->arr, y->arr, &here)
                               : RValue_Compare(y, x, g_MathEpsilon, false);
        if (result != 0)
            return result;
    }
    return 0;
}

}  // namespace

bool Array_InsertSlots(RefDynamicArrayOfRValue* array, int32_t index, int32_t count)
{
    const int32_t length = array->length;
    if (count <= 0)
        return true;
    if (int64_t(length) + count > INT32_MAX || !Array_Resize(array, length + count))
        return false;
    if (index >= length)
        return true;
    // Moved as bytes: each element keeps its one reference.
    memmove(&array->items[index + count], &array->items[index], sizeof(RValue) * size_t(length - index));
    // Cleared, not freed: with length 5, index 1 and count 2, elements 1 to 4 now live in slots 3
    // to 6, and slots 1 and 2 hold stale copies.
    memset(&array->items[index], 0, sizeof(RValue) * size_t(count));
    return true;
}

void Array_DeleteRange(RefDynamicArrayOfRValue* array, int32_t index, int32_t count)
{
    const int32_t length = array->length;
    if (index < 0 || index >= length || count <= 0)
        return;
    // Comparing with length - index avoids overflowing index + count.
    if (count > length - index)
        count = length - index;
    for (int32_t i = index; i < index + count; ++i)
        RValue_Free(&array->items[i]);
    memmove(&array->items[index], &array->items[index + count], sizeof(RValue) * size_t(length - index - count));
    // The vacated tail now holds moved copies: clear it so the resize frees nothing twice.
    memset(&array->items[length - count], 0, sizeof(RValue) * size_t(count));
    Array_Resize(array, length - count);
}

bool Array_PopLast(RefDynamicArrayOfRValue* array, RValue* out)
{
    if (array->length <= 0)
        return false;
    // Copied first, because the resize frees the slot.
    RValue_Copy(out, &array->items[array->length - 1]);
    Array_Resize(array, array->length - 1);
    return true;
}

int Array_Compare(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b)
{
    return CompareArrays(a, b, nullptr);
}
