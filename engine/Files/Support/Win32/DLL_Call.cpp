/*
 * Turns a script call by id into a native one. A builtin-signature entry gets the script values as
 * they are; for other linkages the arguments are spread over two parallel arrays, and DLL_Invoke
 * picks from them by the declared kinds.
 */
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Support/Win32/DLL_Table.h"

namespace {

using BuiltinSignatureEntry = void (*)(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

double NumberOf(const RValue* args, int32_t i)
{
    switch (RValue_Kind(&args[i])) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        return Arg_GetReal(args, i);
    default:
        return 0.0;
    }
}

const char* TextOf(const RValue* arg)
{
    switch (RValue_Kind(arg)) {
    case VALUE_PTR:
        return static_cast<const char*>(arg->ptr);
    case VALUE_STRING:
        return arg->str ? arg->str->text : nullptr;
    default:
        return nullptr;
    }
}

}  // namespace

void DLL_Call(VXObjectBase* self, VXObjectBase* other, int32_t id, int32_t argc, RValue* args, RValue* result)
{
    // Set before the checks, so that each early return leaves the number 0.
    Result_SetReal(*result, 0.0);
    const DLL_RFunction* function = DLL_DefinedFunction(id);
    if (!function || !function->module)
        return;
    if (function->linkage == DLL_LINKAGE_BUILTIN) {
        reinterpret_cast<BuiltinSignatureEntry>(function->entry)(*result, self, other, argc, args);
        return;
    }
    // DLL_Define caps the declared count at 16, so this match also keeps the loop below inside
    // both arrays.
    if (argc != function->argumentCount)
        return;
    double numbers[DLL_MAX_ARGUMENTS] = {};
    const char* texts[DLL_MAX_ARGUMENTS] = {};
    for (int32_t i = 0; i < argc; ++i) {
        // Both forms are filled without looking at the declared kind: a string passed for a number
        // arrives as 0.0, a number passed for a text as null.
        numbers[i] = NumberOf(args, i);
        texts[i] = TextOf(&args[i]);
    }
    DLL_Invoke(function, numbers, texts, result);
}
