/*
 * Implements the script functions that create, read, write, compare, resize and sort arrays,
 * working through the Array_ helpers. A call with bad arguments ends early, usually after a
 * message through Error_Print. Index failures travel through the global g_ArrayIndexError, which
 * has to be cleared before an access and examined right after it. The other shared state is
 * g_pCurrentSelf: F_ArraySetOwner stores it, and LXL_array_get passes it on because its own caller
 * supplies no self.
 */
#include "Files/Function/Function_Array.h"

#include "Files/Code/Arguments.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_Access.h"
#include "Files/Code/Value/Array_Edit.h"
#include "Files/Code/Value/Array_Sort.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"

namespace {

// Overwrites the fields without releasing what result held and without touching a reference count,
// so it suits a result that owns nothing yet.
void SetArray(RValue& result, RefDynamicArrayOfRValue* array)
{
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
}

// Writes value at index of an array object; on an index outside it reports
// the message (index, length) and returns false.
bool WriteElement(RValue* container, const RValue* value, VXObjectBase* self, int32_t index, const char* rangeMessage)
{
    // The failure flag is global; without this a failure left by an earlier access could be
    // reported as one of this write.
    Array_ClearIndexError();
    Array_SetElement(container, value, self, index);
    if (!g_ArrayIndexError.failed)
        return true;
    Error_Print(rangeMessage, g_ArrayIndexError.index, g_ArrayIndexError.length);
    return false;
}

// Reads (or, with forWrite, refers to) element index into result.
void ReadElement(RValue* result, RValue* container, VXObjectBase* self, int32_t index, bool forWrite)
{
    Array_ClearIndexError();
    Array_GetElement(result, container, self, index, forWrite, false);
    // On failure result is not reset here, so it keeps whatever Array_GetElement left in it.
    if (g_ArrayIndexError.failed)
        Error_Print("array_get :: Index [%d] out of range [%d]", g_ArrayIndexError.index, g_ArrayIndexError.length);
}

// Decides whether the second argument of array_sort is a comparison function or a direction. Plain
// numbers count as functions, so passing 1 does not mean "ascending"; an object that is not
// callable, or a value of another kind, is read as a direction.
bool IsSortFunction(const RValue* order)
{
    switch (RValue_Kind(order)) {
    case VALUE_OBJECT:
        return JS_IsCallable(order);
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        return true;
    default:
        return false;
    }
}

}  // namespace

void F_ArrayCreate(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    // The result holds the array before the size is looked at, so a missing, zero or negative size
    // still returns the new array, just as Array_Create made it.
    SetArray(result, array);
    if (argc < 1)
        return;
    const int32_t count = Arg_GetInt32(args, 0);
    if (count < 1)
        return;
    RValue zero;
    RValue_SetReal(&zero, 0.0);
    // The address of zero doubles as the mark for "no value given". The loop compares pointers,
    // not contents, so an explicit 0 argument is still written to every element.
    const RValue* value = argc > 1 ? &args[1] : &zero;
    // The last element first, so the block grows once; without a value it is the only write.
    for (int32_t i = count - 1; i >= 0; --i) {
        // With size 3 and a value this writes indices 2, 1 and 0; with size 3 alone it writes
        // index 2 and stops, and elements 0 and 1 are what growing the array puts there.
        Array_SetElement(&result, value, self, i);
        // The first write, at count - 1, must bring the length to exactly count. Any other length
        // means the array could not grow, and going on would only repeat the failure.
        if (array->length != count) {
            Error_Print("array_create :: unable to make an array of %d elements", count);
            return;
        }
        if (value == &zero)
            break;
    }
}

void F_ArrayLength(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Neither a reference nor another kind of value is accepted here; for those, result is left as
    // the caller set it.
    if (args[0].kind == VALUE_ARRAY && args[0].arr)
        RValue_SetReal(&result, args[0].arr->length);
}

void F_ArrayHeight2D(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Counts the outer elements only. A wrong argument count, another kind or an array without
    // storage gives 0 rather than an error.
    const bool isArray = argc == 1 && args[0].kind == VALUE_ARRAY && args[0].arr;
    RValue_SetReal(&result, isArray ? args[0].arr->length : 0);
}

void F_ArrayLength2D(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t i = Arg_GetInt32(args, 1);
    // Set first so that the early returns below answer 0. For [[1, 2, 3], 5] row 0 gives 3, while
    // row 1 gives 0 because 5 is not an array.
    RValue_SetReal(&result, 0.0);
    if (i < 0 || !Array_HasStorage(&args[0]) || i >= args[0].arr->length)
        return;
    const RValue* element = &args[0].arr->items[i];
    if (Array_HasStorage(element))
        RValue_SetReal(&result, element->arr->length);
}

void F_ArrayGet(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // The argument may be a reference to an array; the checks and the read below work on what it
    // refers to.
    RValue* container = Array_FollowReference(&args[0]);
    if (RValue_Kind(container) != VALUE_ARRAY) {
        Error_Print("array_get :: argument 0 is not an array %d(%08x)", int(container->kind), container->kind);
        return;
    }
    if (!container->arr) {
        Error_Print("array_get :: takes 2 arguments");
        return;
    }
    // The third argument is optional, so argc is tested before args[2] is touched.
    const bool forWrite = argc > 2 && Arg_GetBool(args, 2);
    ReadElement(&result, container, self, Arg_GetInt32(args, 1), forWrite);
}

RValue* LXL_array_get(RValue* result, RValue* array, int32_t index, bool forWrite)
{
    // result must already be a valid value, since its old content is released here. It must also
    // be distinct from array, which would otherwise be undefined by the time it is read.
    RValue_Free(result);
    RValue_SetUndefined(result);
    RValue* container = Array_FollowReference(array);
    // Unlike F_ArrayGet, a value that is not an array is passed over silently and the caller gets
    // undefined.
    if (Array_HasStorage(container))
        ReadElement(result, container, g_pCurrentSelf, index, forWrite);
    return result;
}

void F_ArraySet(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    RValue* container = argc > 0 ? Array_FollowReference(&args[0]) : nullptr;
    // With no arguments container is null, but the count test then fails first and
    // Array_HasStorage is not reached.
    if (argc != 3 || !Array_HasStorage(container)) {
        const bool passedArray = argc > 0 && args[0].kind == VALUE_ARRAY;
        Error_Print(passedArray ? "array_set :: takes 3 arguments" : "array_set :: argument 0 is not an array");
        return;
    }
    WriteElement(container, &args[2], self, Arg_GetInt32(args, 1), "array_set :: variable Index [%d] out of range [%d]");
}

void F_ArraySetPre(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    RValue* container = argc > 0 ? Array_FollowReference(&args[0]) : nullptr;
    if (argc != 3 || !Array_HasStorage(container)) {
        const bool isArray = container && RValue_Kind(container) == VALUE_ARRAY;
        Error_Print(isArray ? "array_set_pre :: takes 3 arguments" : "array_set_pre :: argument 0 is not an array");
        return;
    }
    // The result is the value just assigned, as in the expression ++a[i]. It is copied only after
    // a successful write, so a failed one leaves result alone.
    if (WriteElement(container, &args[2], self, Arg_GetInt32(args, 1),
                     "array_set_pre :: variable Index [%d] out of range [%d]"))
        RValue_Copy(&result, &args[2]);
}

void F_ArraySetPost(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    RValue* container = Array_FollowReference(&args[0]);
    const int32_t index = Arg_GetInt32(args, 1);
    const bool isArray = RValue_Kind(container) == VALUE_ARRAY;
    // Cleared so that the test further down concerns this read alone.
    Array_ClearIndexError();
    // The old element goes to result before it is overwritten, as in a[i]++.
    Array_GetElement(&result, container, self, index, false, false);
    if (!isArray)
        return;
    // An index that the read rejects ends the call, so this form does not extend the array
    // although Array_SetElement is able to.
    if (g_ArrayIndexError.failed) {
        Error_Print("array_set_post :: variable Index [%d] out of range [%d]", g_ArrayIndexError.index,
                    g_ArrayIndexError.length);
        return;
    }
    Array_SetElement(container, &args[2], self, index);
}

void F_ArrayEquals(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // False is stored first, so a call that ends with an error message also answers false.
    Result_SetBool(result, false);
    if (argc != 2) {
        Error_Print("array_equals :: takes 2 arguments");
        return;
    }
    const bool firstIsArray = RValue_Kind(&args[0]) == VALUE_ARRAY;
    const bool secondIsArray = RValue_Kind(&args[1]) == VALUE_ARRAY;
    if (!firstIsArray || !secondIsArray) {
        Error_Print(firstIsArray ? "array_equals :: argument 1 is not an array" : "array_equals :: argument 0 is not an array");
        return;
    }
    Result_SetBool(result, Array_Compare(args[0].arr, args[1].arr) == 0);
}

void F_ArrayCopy(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 5) {
        Error_Print("array_copy :: takes 5 arguments");
        return;
    }
    RValue* dest = &args[0];
    const RValue* src = &args[2];
    if (RValue_Kind(dest) != VALUE_ARRAY || RValue_Kind(src) != VALUE_ARRAY) {
        Error_Print(dest->kind == VALUE_ARRAY ? "array_copy :: argument 2 is not an array"
                                              : "array_copy :: argument 0 is not an array");
        return;
    }
    // The positions are widened to 64 bits so that sums such as 2147483647 + k, and the negation
    // of a negative srcIndex, cannot overflow.
    const int64_t destIndex = Arg_GetInt32(args, 1);
    const int64_t srcIndex = Arg_GetInt32(args, 3);
    const int64_t length = Arg_GetInt32(args, 4);
    // A source without storage counts as length 0, which leaves the loop below nothing to do, so
    // src->arr is not dereferenced.
    const int64_t srcLength = src->arr ? src->arr->length : 0;
    // Only the k whose source element exists do anything; from the last to the first.
    const int64_t first = srcIndex < 0 ? -srcIndex : 0;
    // From a source of 5 elements, srcIndex 3 and length 4 give end = 2, so only elements 4 and 3
    // are copied. With srcIndex -1 and length 3, first is 1 and end is 3, so elements 1 and 0 are
    // copied.
    const int64_t end = length < srcLength - srcIndex ? length : srcLength - srcIndex;
    for (int64_t k = end - 1; k >= first; --k) {
        const int64_t at = destIndex + k;
        // Targets before the start of dest are skipped one by one: with destIndex -1, k = 0 is
        // dropped and k = 1 lands at index 0.
        if (at < 0 || at >= INT32_MAX)
            continue;
        // Source and destination may be the same array, and a write that grows it can move its
        // block. Copying the element out first avoids handing over a pointer into that block.
        ScopedRValue element;
        RValue_Copy(&element.value, &src->arr->items[srcIndex + k]);
        Array_SetElement(dest, &element.value, self, int32_t(at));
    }
}

void F_ArrayResize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t size = Arg_GetInt32(args, 1);
    if (!Array_HasStorage(&args[0])) {
        Error_Print("array_resize :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (Array_IsImmutable(array)) {
        Error_Print("Unable to resize an immutable array");
        return;
    }
    // Zero is allowed and asks for an empty array.
    if (size < 0) {
        Error_Print("array_resize :: size %d cannot be negative", size);
        return;
    }
    if (!Array_Resize(array, size))
        Error_Print("array_resize :: unable to resize the array to %d elements", size);
}

void F_ArrayPush(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1 || !Array_HasStorage(&args[0])) {
        Error_Print("array_push :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    const int32_t count = argc - 1;
    const int32_t length = array->length;
    // The sum is made in 64 bits, and the resulting length may be at most 2147483646, so length +
    // i below fits an int32_t.
    if (int64_t(length) + count > INT32_MAX - 1) {
        Error_Print("array_push :: unable to add %d values to an array of %d elements", count, length);
        return;
    }
    ArrayOwnerScope owner(array);
    // The highest index is written first, so the array grows once. Pushing three values onto four
    // elements writes indices 6, 5 and 4; length was saved beforehand because the first write
    // changes it.
    for (int32_t i = count - 1; i >= 0; --i)
        RValue_SetIndexed(&args[0], &args[1 + i], self, length + i);
}

void F_ArrayPop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!Array_HasStorage(&args[0])) {
        Error_Print("array_pop :: argument 0 is not an array");
        return;
    }
    Array_PopLast(args[0].arr, &result);
}

void F_ArrayInsert(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 2) {
        Error_Print("array_insert :: takes at least 2 arguments");
        return;
    }
    const int32_t index = Arg_GetInt32(args, 1);
    if (index < 0) {
        Error_Print("array_insert :: base index cannot be negative");
        return;
    }
    if (!Array_HasStorage(&args[0])) {
        Error_Print("array_insert :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (Array_IsImmutable(array)) {
        Error_Print("Unable to resize an immutable array");
        return;
    }
    const int32_t count = argc - 2;
    // Without values there is nothing to make room for, so the array is left untouched.
    if (count == 0)
        return;
    // The range test comes first, so an index and count whose sum is too large never reach
    // Array_InsertSlots.
    if (int64_t(index) + count > INT32_MAX - 1 || !Array_InsertSlots(array, index, count)) {
        Error_Print("array_insert :: unable to insert %d values at index %d", count, index);
        return;
    }
    ArrayOwnerScope owner(array);
    // Fills the slots just opened. Inserting x and y at index 1 writes y to index 2, then x to
    // index 1, which keeps the order of the arguments.
    for (int32_t i = count - 1; i >= 0; --i)
        RValue_SetIndexed(&args[0], &args[2 + i], self, index + i);
}

void F_ArrayDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 1);
    const int32_t count = Arg_GetInt32(args, 2);
    if (index < 0) {
        Error_Print("array_delete :: base index cannot be negative");
        return;
    }
    if (count < 0) {
        Error_Print("array_delete :: count delete cannot be negative");
        return;
    }
    if (!Array_HasStorage(&args[0])) {
        Error_Print("array_delete :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (Array_IsImmutable(array)) {
        Error_Print("Unable to resize an immutable array");
        return;
    }
    // An index equal to the length passes. A count that reaches past the end is not trimmed here
    // but handed to Array_DeleteRange as it is.
    if (index > array->length) {
        Error_Print("array_delete :: index is not within the array bounds");
        return;
    }
    Array_DeleteRange(array, index, count);
}

void F_ArraySort(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    if (!Array_HasStorage(&args[0])) {
        Error_Print("array_sort :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    const RValue* order = &args[1];
    // Starts out as a sort by script function; order points into args, so the context is usable
    // only during this call.
    ArraySortContext context{ArraySort_CompareByMethod, order, self, other};
    // When order is not a function its truth value picks the direction: true for ascending, false
    // for descending.
    if (!IsSortFunction(order))
        context.compare = RValue_GetBool(order) ? ArraySort_CompareAscending : ArraySort_CompareDescending;
    if (Array_IsImmutable(array)) {
        Error_Print("Unable to resize an immutable array");
        return;
    }
    if (!Array_Sort(array, context))
        Error_Print("array_sort :: unable to sort an array of %d elements", array->length);
}

void F_ArraySetOwner(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The number is taken as a pointer value without being looked up or checked. Where pointers
    // have 32 bits, the cast to intptr_t keeps only the lower half.
    g_pCurrentSelf = reinterpret_cast<VXObjectBase*>(static_cast<intptr_t>(Arg_GetInt64(args, 0)));
}
