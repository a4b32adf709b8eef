// Whole arrays: comparing, making, copying, resizing, editing and sorting.
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_Access.h"
#include "Files/Code/Value/Array_Edit.h"
#include "Files/Code/Value/Array_Sort.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Numbers count as functions too, so array_sort with the number 1 takes the method path and does
// not mean ascending. A direction has to be a value of another kind, such as a bool.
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

// The size is read before the array is made: converting it runs script
// code, which may collect.
void F_ArrayCreate(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    const int64_t count = argc < 1 ? 0 : Arg_GetSize(args, 0);
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    // The array goes into result before it is filled, because Array_Fill works through result. It
    // also means that a failed fill still leaves an array there.
    Result_SetArray(result, array);
    // A missing, zero or negative size is no error and yields an empty array.
    if (count < 1)
        return;
    // The range is tested on the 64-bit count before the cast: 4294967301 would otherwise narrow
    // to 5. Without a second argument Array_Fill receives null for the fill value.
    if (count > INT32_MAX || !Array_Fill(&result, argc > 1 ? &args[1] : nullptr, self, int32_t(count)))
        Error_Print("array_create :: unable to make an array of %lld elements", static_cast<long long>(count));
}

void F_ArrayEquals(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetBool(result, false);
    if (argc != 2) {
        Error_Print("array_equals :: takes 2 arguments");
        return;
    }
    const bool firstIsArray = RValue_Kind(&args[0]) == VALUE_ARRAY;
    const bool secondIsArray = RValue_Kind(&args[1]) == VALUE_ARRAY;
    // If neither argument is an array, the message names argument 0.
    if (!firstIsArray || !secondIsArray) {
        Error_Print(firstIsArray ? "array_equals :: argument 1 is not an array"
                                 : "array_equals :: argument 0 is not an array");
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
    // Signs and bounds are not tested here; the three numbers reach Array_CopyRange as they were
    // read.
    const int32_t destIndex = Arg_GetIndex(args, 1);
    const int32_t srcIndex = Arg_GetIndex(args, 3);
    const int32_t length = Arg_GetIndex(args, 4);
    Array_CopyRange(dest, destIndex, src->arr, srcIndex, length, self);
}

void F_ArrayResize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The size is converted before args[0].arr is read, since the conversion can run script code
    // that might change the array.
    const int64_t size = Arg_GetSize(args, 1);
    if (!Array_HasStorage(&args[0])) {
        Error_Print("array_resize :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (Array_IsImmutable(array)) {
        Error_Print("Unable to resize an immutable array");
        return;
    }
    if (size < 0) {
        Error_Print("array_resize :: size %lld cannot be negative", static_cast<long long>(size));
        return;
    }
    if (size > INT32_MAX || !Array_Resize(array, int32_t(size)))
        Error_Print("array_resize :: unable to resize the array to %lld elements", static_cast<long long>(size));
}

void F_ArrayPush(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1 || !Array_HasStorage(&args[0])) {
        Error_Print("array_push :: argument 0 is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    const int32_t count = argc - 1;
    // New values start at the old length: pushing 7 and 8 onto 3 elements writes indexes 3 and 4.
    const int32_t length = array->length;
    // The sum is made in 64 bits because two large int32_t values could overflow before the
    // comparison.
    if (int64_t(length) + count > INT32_MAX - 1) {
        Error_Print("array_push :: unable to add %d values to an array of %d elements", count, length);
        return;
    }
    Array_WriteValues(&args[0], length, &args[1], count, self);
}

void F_ArrayPop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (!Array_HasStorage(&args[0])) {
        Error_Print("array_pop :: argument 0 is not an array");
        return;
    }
    // The removed element goes straight into result; the error path above leaves result untouched.
    Array_PopLast(args[0].arr, &result);
}

void F_ArrayInsert(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 2) {
        Error_Print("array_insert :: takes at least 2 arguments");
        return;
    }
    const int32_t index = Arg_GetIndex(args, 1);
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
    // This comes after the checks, so a call with nothing to insert still reports a bad index or
    // an immutable array.
    if (count == 0)
        return;
    // Insertion takes two steps: open the gap, then write into it. Putting 8 and 9 at index 1 of
    // [1, 2, 3] first moves 2 and 3 to indexes 3 and 4, then gives [1, 8, 9, 2, 3]. Writing
    // without the gap would overwrite 2 and 3.
    if (int64_t(index) + count > INT32_MAX - 1 || !Array_InsertSlots(array, index, count)) {
        Error_Print("array_insert :: unable to insert %d values at index %d", count, index);
        return;
    }
    Array_WriteValues(&args[0], index, &args[2], count, self);
}

void F_ArrayDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetIndex(args, 1);
    const int32_t count = Arg_GetIndex(args, 2);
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
    // An index equal to the length passes: with 3 elements, 3 is accepted and 4 is reported. The
    // count is not compared with the length here but left to Array_DeleteRange.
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
    // The context starts with the method comparison and carries order, self and other for it. When
    // order is no function, only the comparison is swapped, for ascending if order is true and
    // descending if false.
    ArraySortContext context{ArraySort_CompareByMethod, order, self, other};
    if (!IsSortFunction(order))
        context.compare = RValue_GetBool(order) ? ArraySort_CompareAscending : ArraySort_CompareDescending;
    if (Array_IsImmutable(array)) {
        Error_Print("Unable to resize an immutable array");
        return;
    }
    if (!Array_Sort(array, context))
        Error_Print("array_sort :: unable to sort an array of %d elements", array->length);
}

// No array is touched: the argument is an object's address held as an integer, and it becomes
// g_pCurrentSelf. Reading 64 bits keeps a full pointer intact.
void F_ArraySetOwner(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_pCurrentSelf = reinterpret_cast<VXObjectBase*>(static_cast<intptr_t>(Arg_GetInt64(args, 0)));
}

// array_create, array_push and array_insert accept any count and test argc themselves.
// array_resize, array_pop, array_delete and array_sort do not look at it and depend on the count
// given here.
const BuiltinRow kMathArrayRows[] = {
    {"array_equals", F_ArrayEquals, 2, 0},
    {"array_create", F_ArrayCreate, BUILTIN_ANY_ARGUMENTS, 0},
    {"array_copy", F_ArrayCopy, 5, 0},
    {"array_resize", F_ArrayResize, 2, 0},
    {"array_push", F_ArrayPush, BUILTIN_ANY_ARGUMENTS, 0},
    {"array_pop", F_ArrayPop, 1, 0},
    {"array_insert", F_ArrayInsert, BUILTIN_ANY_ARGUMENTS, 0},
    {"array_delete", F_ArrayDelete, 3, 0},
    {"array_sort", F_ArraySort, 2, 0},
    {"@@array_set_owner@@", F_ArraySetOwner, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MathArrayRows = kMathArrayRows;
