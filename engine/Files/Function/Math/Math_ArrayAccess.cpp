// Element reads and writes of arrays, one- and two-dimensional: element j
// of the array held in element i. Also array_get's direct entry point. An
// array passed by reference is followed after the other arguments are read,
// as their conversion may free or move what it names.
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_Access.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Math/Math_Direct.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Writes value at index of an array object; on an index outside it reports
// the message (index, length) and returns false.
bool WriteArrayElement(RValue* container, const RValue* value, VXObjectBase* self, int32_t index,
                       const char* rangeMessage)
{
    // The failure record g_ArrayIndexError is shared by the array accessors, so it is cleared
    // first; a failure left by an earlier access would otherwise be reported for this one.
    Array_ClearIndexError();
    Array_SetElement(container, value, self, index);
    if (!g_ArrayIndexError.failed)
        return true;
    // rangeMessage is itself the format string, so it must hold two integer conversions, the index
    // first and the length second.
    Error_Print(rangeMessage, g_ArrayIndexError.index, g_ArrayIndexError.length);
    return false;
}

// Reads (or, with forWrite, refers to) element index into result. A
// reference names the array and the index, which the game may keep.
void ReadArrayElement(RValue* result, RValue* container, VXObjectBase* self, int32_t index, bool forWrite)
{
    Array_ClearIndexError();
    Array_GetElement(result, container, self, index, forWrite, false);
    // A failed read returns before the reference step, so result is not turned into a reference to
    // an element outside the array.
    if (g_ArrayIndexError.failed) {
        Error_Print("array_get :: Index [%d] out of range [%d]", g_ArrayIndexError.index, g_ArrayIndexError.length);
        return;
    }
    // This reads container->arr, so callers check that the array has storage before they come
    // here.
    if (forWrite)
        ElementReference_FromPointer(result, container->arr);
}

// The texts of one 2D builtin. The tables below fill it by position, so the order of the fields
// matters.
struct Messages2D {
    const char* count;
    const char* notArray;
    const char* inner;
    // Used as a format with the index and the length; the other three are printed through "%s" and
    // may hold no arguments.
    const char* range;
};

constexpr Messages2D kGet2D = {"array_get_2D :: takes 3 arguments", "array_get_2D :: argument 0 is not an array",
                               "array_get_2D :: first referenced entry is not an array",
                               "array_get_2d :: variable Index [%d] out of range [%d]"};
// F_ArraySet2D prints count and notArray itself; inner and range are reached through
// Access2DElement.
constexpr Messages2D kSet2D = {"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
                               "array_set_2D :: first referenced entry is not an array",
                               "array_set_2d :: variable Index [%d] out of range [%d]"};
constexpr Messages2D kSetPre2D = {"array_set_2d_pre :: takes 4 arguments",
                                  "array_set_2d_pre :: argument 0 is not an array",
                                  "array_set_2D_pre :: first referenced entry is not an array",
                                  "array_set_2d_pre :: variable Index [%d] out of range [%d]"};
constexpr Messages2D kSetPost2D = {"array_set_2d_post :: takes 4 arguments",
                                   "array_set_2d_post :: argument 0 is not an array",
                                   "array_set_2D_post :: first referenced entry is not an array",
                                   "array_set_2d_post :: variable Index [%d] out of range [%d]"};

// Element j of the array in element i, with the messages of a failed access.
void Access2DElement(RValue& result, VXObjectBase* self, RValue* container, int32_t i, int32_t j, const RValue* value,
                     ArrayAccess2D access, const Messages2D& messages)
{
    // Two failures are told apart here: a false return means element i holds no array, while a
    // true return can still leave a range failure in g_ArrayIndexError. The return value is
    // therefore tested first.
    if (!Array_Access2D(result, container, self, i, j, value, access))
        Error_Print("%s", messages.inner);
    else if (g_ArrayIndexError.failed)
        Error_Print(messages.range, g_ArrayIndexError.index, g_ArrayIndexError.length);
}

// The checks of every form but array_set_2D, then the access.
void CheckedAccess2D(RValue& result, VXObjectBase* self, int argc, RValue* args, ArrayAccess2D access,
                     const Messages2D& messages)
{
    // Reading takes the array, i and j; the three writing forms add the value as a fourth
    // argument.
    const int expected = access == ArrayAccess2D::Get ? 3 : 4;
    // The indices are converted only when the count is right, so arguments 1 and 2 surely exist.
    // With a wrong count the zeros go unused, as the check below returns.
    const int32_t i = argc == expected ? Arg_GetIndex(args, 1) : 0;
    const int32_t j = argc == expected ? Arg_GetIndex(args, 2) : 0;
    RValue* container = argc > 0 ? Array_FollowReference(&args[0]) : nullptr;
    // The count is tested first, so with no arguments the null container does not reach
    // Array_HasStorage.
    if (argc != expected || !Array_HasStorage(container)) {
        // Picks the message by the followed container. array_get_2D with two arguments reports the
        // count if the first is an array, and "not an array" if it is a number. An array value
        // without storage also gets the count message, even when the count is right.
        const bool isArray = container && RValue_Kind(container) == VALUE_ARRAY;
        Error_Print("%s", isArray ? messages.count : messages.notArray);
        return;
    }
    Access2DElement(result, self, container, i, j, expected == 4 ? &args[3] : nullptr, access, messages);
}

// Looks at the argument as passed, without following a reference. Anything but an array with
// storage leaves result untouched, unlike array_height_2d, which gives 0.
void F_ArrayLength(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (args[0].kind == VALUE_ARRAY && args[0].arr)
        Result_SetReal(result, args[0].arr->length);
}

// The height is the length of the outer array; a wrong count or a value that is not an array gives
// 0.
void F_ArrayHeight2D(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const bool isArray = argc == 1 && args[0].kind == VALUE_ARRAY && args[0].arr;
    Result_SetReal(result, isArray ? args[0].arr->length : 0);
}

void F_ArrayLength2D(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t i = Arg_GetIndex(args, 1);
    // Set before the checks, so that each early return and an element that is not an array give 0.
    // For [[1,2,3],[4]], index 0 gives 3, index 1 gives 1 and index 2 gives 0.
    Result_SetReal(result, 0.0);
    // The order guards the reads: storage is checked before the length, and both bounds before
    // items[i].
    if (i < 0 || !Array_HasStorage(&args[0]) || i >= args[0].arr->length)
        return;
    const RValue* element = &args[0].arr->items[i];
    if (Array_HasStorage(element))
        Result_SetReal(result, element->arr->length);
}

void F_ArrayGet(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // The third argument is optional; its row asks for two, so argc is checked before it is read.
    const bool forWrite = argc > 2 && Arg_GetBool(args, 2);
    const int32_t index = Arg_GetIndex(args, 1);
    RValue* container = Array_FollowReference(&args[0]);
    if (RValue_Kind(container) != VALUE_ARRAY) {
        Error_Print("array_get :: argument 0 is not an array %d(%08x)", int(container->kind), container->kind);
        return;
    }
    // The value is of array kind but has no storage; this is reported with the count message,
    // whatever the count was.
    if (!container->arr) {
        Error_Print("array_get :: takes 2 arguments");
        return;
    }
    ReadArrayElement(&result, container, self, index, forWrite);
}

void F_ArraySet(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    const int32_t index = argc == 3 ? Arg_GetIndex(args, 1) : 0;
    RValue* container = argc > 0 ? Array_FollowReference(&args[0]) : nullptr;
    if (argc != 3 || !Array_HasStorage(container)) {
        // Tests the argument as passed, where array_set_pre tests the followed container, so the
        // two can choose different messages for a reference.
        const bool passedArray = argc > 0 && args[0].kind == VALUE_ARRAY;
        Error_Print(passedArray ? "array_set :: takes 3 arguments" : "array_set :: argument 0 is not an array");
        return;
    }
    WriteArrayElement(container, &args[2], self, index, "array_set :: variable Index [%d] out of range [%d]");
}

void F_ArraySetPre(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    const int32_t index = argc == 3 ? Arg_GetIndex(args, 1) : 0;
    RValue* container = argc > 0 ? Array_FollowReference(&args[0]) : nullptr;
    if (argc != 3 || !Array_HasStorage(container)) {
        const bool isArray = container && RValue_Kind(container) == VALUE_ARRAY;
        Error_Print(isArray ? "array_set_pre :: takes 3 arguments" : "array_set_pre :: argument 0 is not an array");
        return;
    }
    // The result is the new value, copied after a successful write; an index out of range leaves
    // result as it was.
    if (WriteArrayElement(container, &args[2], self, index, "array_set_pre :: variable Index [%d] out of range [%d]"))
        RValue_Copy(&result, &args[2]);
}

void F_ArraySetPost(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetIndex(args, 1);
    RValue* container = Array_FollowReference(&args[0]);
    const bool isArray = RValue_Kind(container) == VALUE_ARRAY;
    // The old value is read into result before the write, and the same read serves as the range
    // check for it.
    Array_ClearIndexError();
    Array_GetElement(&result, container, self, index, false, false);
    // A container of another kind gets no message and no write; result keeps what the read left
    // there.
    if (!isArray)
        return;
    if (g_ArrayIndexError.failed) {
        Error_Print("array_set_post :: variable Index [%d] out of range [%d]", g_ArrayIndexError.index,
                    g_ArrayIndexError.length);
        return;
    }
    // Reached when the read accepted the index. If element 1 holds 5, array_set_post(a, 1, 9)
    // returns 5 and stores 9.
    Array_SetElement(container, &args[2], self, index);
}

void F_ArrayGet2D(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    CheckedAccess2D(result, self, argc, args, ArrayAccess2D::Get, kGet2D);
}

void F_ArraySet2D(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // The count is tested before the kind of argument 0, so a short call reports the count even
    // for a value that is not an array; CheckedAccess2D would report the kind.
    if (argc != 4) {
        Error_Print("%s", kSet2D.count);
        return;
    }
    // j is converted before i, the reverse of CheckedAccess2D; the order shows if both conversions
    // have effects.
    const int32_t j = Arg_GetIndex(args, 2);
    const int32_t i = Arg_GetIndex(args, 1);
    RValue* container = Array_FollowReference(&args[0]);
    if (RValue_Kind(container) != VALUE_ARRAY) {
        Error_Print("%s", kSet2D.notArray);
        return;
    }
    // An array without storage is passed over silently here, where the other 2D forms print a
    // message.
    if (!container->arr)
        return;
    Access2DElement(result, self, container, i, j, &args[3], ArrayAccess2D::Set, kSet2D);
}

void F_ArraySet2DPre(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    CheckedAccess2D(result, self, argc, args, ArrayAccess2D::SetPre, kSetPre2D);
}

void F_ArraySet2DPost(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    CheckedAccess2D(result, self, argc, args, ArrayAccess2D::SetPost, kSetPost2D);
}

}  // namespace

// Differs from F_ArrayGet in that a value without array storage gives no message; an index out of
// range is still reported by ReadArrayElement. With no self parameter, it uses g_pCurrentSelf.
RValue* LXL_array_get(RValue* result, RValue* array, int32_t index, bool forWrite)
{
    // Set first, so that the path which skips the read still returns a filled result.
    Result_SetUndefined(*result);
    RValue* container = Array_FollowReference(array);
    if (Array_HasStorage(container))
        ReadArrayElement(result, container, g_pCurrentSelf, index, forWrite);
    return result;
}

namespace {

// A new row shifts the index of the rows after it, here and in the tables registered later.
const BuiltinRow kMathArrayAccessRows[] = {
    {"array_length", F_ArrayLength, 1, BUILTIN_LIGHT},
    {"array_length_1d", F_ArrayLength, 1, BUILTIN_LIGHT},
    {"array_length_2d", F_ArrayLength2D, 2, BUILTIN_LIGHT},
    {"array_height_2d", F_ArrayHeight2D, 1, BUILTIN_LIGHT},
    {"array_get", F_ArrayGet, 2, 0},
    {"array_set", F_ArraySet, 3, 0},
    {"array_set_pre", F_ArraySetPre, 3, 0},
    {"array_set_post", F_ArraySetPost, 3, 0},
    {"array_get_2D", F_ArrayGet2D, 3, 0},
    {"array_set_2D", F_ArraySet2D, 4, 0},
    {"array_set_2D_pre", F_ArraySet2DPre, 4, 0},
    {"array_set_2D_post", F_ArraySet2DPost, 4, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MathArrayAccessRows = kMathArrayAccessRows;
