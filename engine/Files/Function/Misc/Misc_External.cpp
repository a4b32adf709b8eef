// Functions of libraries defined, called and unloaded by script code.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Files/Support/Win32/DLL_Function.h"
#include "Platform/ErrorPrint.h"

namespace {

// Lets scripts define a library function, call it by id and unload its library. external_define
// takes five fixed arguments, then one type for each parameter, and returns the id that
// external_call expects first. Unloading goes by the library's path, not by id.
constexpr int kExternalDefineFixedArguments = 5;

void F_ExternalDefine(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Set first, so every early return below gives -1.
    Result_SetReal(result, -1.0);
    // The count is read only when a fifth argument exists. With 7 arguments it must be 2, since 7
    // - 5 = 2; a negative count can never match.
    const int32_t count = argc < kExternalDefineFixedArguments ? -1 : Arg_GetIndex(args, 4);
    if (argc < kExternalDefineFixedArguments || argc - kExternalDefineFixedArguments != count) {
        Error_Print("Wrong number of arguments to external_define()");
        return;
    }
    // Must come before the loop, which writes kinds[i] for each parameter into an array of this
    // size.
    if (count > DLL_MAX_ARGUMENTS) {
        Error_Print("DLL functions can have at most 16 arguments");
        return;
    }
    int32_t kinds[DLL_MAX_ARGUMENTS] = {};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = Arg_GetInt32(args, kExternalDefineFixedArguments + i);
        // Above the mixed limit every type must be 0. At or below it, any type other than
        // DLL_KIND_STRING is taken as a number.
        if (count > DLL_MAX_MIXED_ARGUMENTS && type != 0) {
            Error_Print("DLL functions with more than 4 arguments cannot have string arguments");
            return;
        }
        kinds[i] = type == DLL_KIND_STRING ? DLL_KIND_STRING : DLL_KIND_NUMBER;
    }
    const char* file = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    const int32_t callType = Arg_GetInt32(args, 2);
    const int32_t resultKind = Arg_GetInt32(args, 3) == DLL_KIND_STRING ? DLL_KIND_STRING : DLL_KIND_NUMBER;
    const int32_t id = DLL_Define(file, name, callType, count, kinds, resultKind);
    Result_SetReal(result, double(id));
    if (id < 0)
        Error_Print("Error defining an external function.");
}

void F_ExternalCall(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    const int32_t id = argc < 1 ? -1 : Arg_GetInt32(args, 0);
    // The -1 from a failed external_define ends here and gives -1 again, without reaching
    // DLL_Call.
    if (id < 0) {
        Result_SetReal(result, -1.0);
        return;
    }
    // The id is dropped from the list: a script call with 3 arguments passes 2 on.
    DLL_Call(self, other, id, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A value that holds no text is ignored.
    if (const char* path = RValue_Text(&args[0]))
        DLL_Free(path);
}

const BuiltinRow kMiscExternalRows[] = {
    {"external_define", F_ExternalDefine, BUILTIN_ANY_ARGUMENTS, 0},
    {"external_call", F_ExternalCall, BUILTIN_ANY_ARGUMENTS, 0},
    {"external_free", F_ExternalFree, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscExternalRows = kMiscExternalRows;
