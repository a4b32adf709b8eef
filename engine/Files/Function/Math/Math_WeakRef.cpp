// The weak-reference builtins: making one, and asking whether targets live.
#include <optional>

#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Creates weak references to objects and reports whether their targets still live. Each builtin
// checks its argument count first, and a failed check prints an error and returns with the result
// untouched. A script keeps the object that weak_ref_create returns and hands it to
// weak_ref_alive, or puts several in an array for weak_ref_any_alive.
void F_WeakRefCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 1) {
        Error_Print("incorrect number of arguments to weak_ref_create");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].obj) {
        Error_Print("invalid argument passed to weak_ref_create");
        return;
    }
    // Whatever the result held must be released before its fields are overwritten, or that value
    // would be lost without being freed.
    RValue_Free(&result);
    result.obj = WeakRef_Create(args[0].obj);
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

void F_WeakRefAlive(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 1) {
        Error_Print("incorrect number of arguments to weak_ref_alive");
        return;
    }
    // A value that is not a weak reference leaves the result unset by this builtin, which differs
    // from the false given for a dead target.
    if (const CWeakRef* weak = WeakRef_FromValue(&args[0]))
        Result_SetBool(result, weak->LiveTarget() != nullptr);
}

void F_WeakRefAnyAlive(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1 || argc > 3) {
        Error_Print("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        Error_Print("first argument to weak_ref_any_alive is not an array");
        return;
    }
    RefDynamicArrayOfRValue* array = args[0].arr;
    if (!array || !array->items) {
        Error_Print("array passed to weak_ref_any_alive is invalid");
        return;
    }
    // With one argument the range is the whole array: for 5 items, start is 0 and count is 5.
    const int64_t start = argc > 1 ? Arg_GetIndex(args, 1) : 0;
    const int64_t count = argc > 2 ? Arg_GetIndex(args, 2) : array->length;
    // An empty optional means no answer could be given, and the result is then not written.
    const std::optional<bool> alive = WeakRef_AnyAlive(array, start, count);
    if (alive)
        Result_SetBool(result, *alive);
}

const BuiltinRow kMathWeakRefRows[] = {
    {"weak_ref_create", F_WeakRefCreate, 1, 0},
    {"weak_ref_alive", F_WeakRefAlive, 1, 0},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, BUILTIN_ANY_ARGUMENTS, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MathWeakRefRows = kMathWeakRefRows;
