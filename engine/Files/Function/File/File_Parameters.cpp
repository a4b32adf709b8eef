// The command-line parameters and the environment.
#include "Files/Function/File/File_Parameters.h"

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/Platform/Platform_Env.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/MemoryManager.h"

// Exposes g_Arguments and g_ArgumentCount to native callers through the Parameter_ functions and
// to scripts through the builtins, which also read environment variables.
int32_t Parameter_Count()
{
    return g_ArgumentCount;
}

char* Parameter_Get(int32_t index)
{
    // With a count of 3, indexes 0 to 2 are valid. The caller owns the copy.
    return index >= 0 && index < g_ArgumentCount ? String_Duplicate(g_Arguments[index]) : nullptr;
}

namespace {

void F_ParameterCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Parameter_Count());
}

void F_ParameterString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    // Reads the array directly, because a copy from Parameter_Get would have to be freed. A bad
    // index gives the fallback literal, not null.
    Result_SetString(result, index >= 0 && index < g_ArgumentCount ? g_Arguments[index] : "");
}

void F_EnvironmentGetVariable(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    char* value = Platform_GetEnv(Arg_GetString(args, 0));
    Result_SetString(result, value ? value : "");
    // Freed only after Result_SetString has read it.
    MemoryManager_Free(value);
}

const BuiltinRow kFileParametersRows[] = {
    {"parameter_count", F_ParameterCount, 0, 0},
    {"parameter_string", F_ParameterString, 1, 0},
    {"environment_get_variable", F_EnvironmentGetVariable, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileParametersRows = kFileParametersRows;
