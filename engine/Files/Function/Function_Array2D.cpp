// The two-dimensional array builtins: element j of the array held in element i.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_Access.h"
#include "Files/Function/Function_Array.h"
#include "Platform/ErrorPrint.h"

namespace {

// Set leaves result alone, SetPre gives the new value and SetPost the old one.
enum class Access2D { Get, Set, SetPre, SetPost };

// The first three texts are printed through "%s". range is itself the format string, so it must
// hold exactly two %d, for the index and then the length.
struct Messages2D {
    const char* count;
    const char* notArray;
    const char* inner;
    const char* range;
};

constexpr Messages2D kGet = {"array_get_2D :: takes 3 arguments", "array_get_2D :: argument 0 is not an array",
                             "array_get_2D :: first referenced entry is not an array",
                             "array_get_2d :: variable Index [%d] out of range [%d]"};
constexpr Messages2D kSet = {"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
                             "array_set_2D :: first referenced entry is not an array",
                             "array_set_2d :: variable Index [%d] out of range [%d]"};
constexpr Messages2D kSetPre = {"array_set_2d_pre :: takes 4 arguments",
                                "array_set_2d_pre :: argument 0 is not an array",
                                "array_set_2D_pre :: first referenced entry is not an array",
                                "array_set_2d_pre :: variable Index [%d] out of range [%d]"};
constexpr Messages2D kSetPost = {"array_set_2d_post :: takes 4 arguments",
                                 "array_set_2d_post :: argument 0 is not an array",
                                 "array_set_2D_post :: first referenced entry is not an array",
                                 "array_set_2d_post :: variable Index [%d] out of range [%d]"};

// Element j of the inner array: read, written, or both.
void AccessInner(RValue& result, RValue* inner, VXObjectBase* self, int32_t j, const RValue* value, Access2D access)
{
    switch (access) {
    case Access2D::Get:
        Array_GetElement(&result, inner, self, j, false, false);
        break;
    case Access2D::Set:
        Array_SetElement(inner, value, self, j);
        break;
    case Access2D::SetPre:
        Array_SetElement(inner, value, self, j);
        // Relies on Access having cleared the flag just before; on a failed write result stays as
        // it was.
        if (!g_ArrayIndexError.failed)
            RValue_Copy(&result, value);
        break;
    case Access2D::SetPost:
        // The read has to come first, since the write replaces the element that result should
        // show.
        Array_GetElement(&result, inner, self, j, false, false);
        Array_SetElement(inner, value, self, j);
        break;
    }
}

void Access(RValue& result, VXObjectBase* self, RValue* container, int32_t i, int32_t j, const RValue* value,
            Access2D access, const Messages2D& messages)
{
    // Lives until the function returns, so it covers the access to the outer array as well as the
    // one to the inner array.
    ArrayOwnerScope owner(container->arr);
    const bool write = access != Access2D::Get;
    // A read gives a copy of element i; a write a reference to it, made an array.
    ScopedRValue outer;
    Array_ClearIndexError();
    Array_GetElement(&outer.value, container, self, i, write, write);
    // For a write, outer holds a pointer to the slot in the outer array. Following it makes the
    // change land in the stored element and not in the temporary. For a read, the copy in outer is
    // used directly.
    RValue* inner = outer.value.kind == VALUE_PTR ? static_cast<RValue*>(outer.value.ptr) : &outer.value;
    // An index i that yields no inner array ends here too, with this message instead of the range
    // message.
    if (!Array_HasStorage(inner)) {
        Error_Print("%s", messages.inner);
        return;
    }
    // Cleared a second time so that a failure recorded for i is not reported as one for j.
    Array_ClearIndexError();
    AccessInner(result, inner, self, j, value, access);
    if (g_ArrayIndexError.failed)
        Error_Print(messages.range, g_ArrayIndexError.index, g_ArrayIndexError.length);
}

// The checks of every form but array_set_2D, then the access.
void CheckedAccess(RValue& result, VXObjectBase* self, int argc, RValue* args, Access2D access,
                   const Messages2D& messages)
{
    const int expected = access == Access2D::Get ? 3 : 4;
    RValue* container = argc > 0 ? Array_FollowReference(&args[0]) : nullptr;
    // A null container occurs only with argc 0, which already differs from expected, so the
    // storage test does not see it.
    if (argc != expected || !Array_HasStorage(container)) {
        const bool isArray = container && RValue_Kind(container) == VALUE_ARRAY;
        Error_Print("%s", isArray ? messages.count : messages.notArray);
        return;
    }
    const int32_t i = Arg_GetInt32(args, 1);
    const int32_t j = Arg_GetInt32(args, 2);
    // Only the writing forms have an args[3]. Get passes null, which AccessInner does not use in
    // that case.
    Access(result, self, container, i, j, expected == 4 ? &args[3] : nullptr, access, messages);
}

}  // namespace

void F_ArrayGet2D(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    CheckedAccess(result, self, argc, args, Access2D::Get, kGet);
}

void F_ArraySet2D(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // This form does its own checks. The count is tested before the arguments are read, so args[0]
    // to args[3] exist from here on.
    if (argc != 4) {
        Error_Print("%s", kSet.count);
        return;
    }
    const int32_t j = Arg_GetInt32(args, 2);
    const int32_t i = Arg_GetInt32(args, 1);
    RValue* container = Array_FollowReference(&args[0]);
    if (RValue_Kind(container) != VALUE_ARRAY) {
        Error_Print("%s", kSet.notArray);
        return;
    }
    // An array without storage is ignored silently here, where CheckedAccess would print a
    // message.
    if (!container->arr)
        return;
    Access(result, self, container, i, j, &args[3], Access2D::Set, kSet);
}

void F_ArraySet2DPre(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    CheckedAccess(result, self, argc, args, Access2D::SetPre, kSetPre);
}

void F_ArraySet2DPost(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    CheckedAccess(result, self, argc, args, Access2D::SetPost, kSetPost);
}
