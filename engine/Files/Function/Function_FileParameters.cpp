// The command-line parameters and the environment.
#include <cstdlib>

#include "Files/Code/Arguments.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_FileBuiltins.h"
#include "Lumbrix/CommandLine.h"

int32_t Parameter_Count()
{
    return g_ArgumentCount;
}

char* Parameter_Get(int32_t index)
{
    // The range test comes first, so g_Arguments is never indexed out of bounds. The caller owns
    // the copy.
    return index >= 0 && index < g_ArgumentCount ? String_Duplicate(g_Arguments[index]) : nullptr;
}

void F_ParameterCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, Parameter_Count());
}

void F_ParameterString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    // A script gets an empty string here where Parameter_Get gives null.
    RValue_SetString(&result, index >= 0 && index < g_ArgumentCount ? g_Arguments[index] : "");
}

void F_EnvironmentGetVariable(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* value = getenv(Arg_GetString(args, 0));
    // getenv returns null for a variable that is not set, and this turns it into an empty string.
    RValue_SetString(&result, value ? value : "");
}
