/*
 * Passes a script's archive path and destination folder to Command_Unzip and hands its number back
 * as the result.
 */
#include "Files/Code/Arguments.h"
#include "Files/Function/Function_FileBuiltins.h"
#include "Files/IO/Unzip.h"

void F_ZipUnzip(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* path = Arg_GetString(args, 0);
    const char* destination = Arg_GetString(args, 1);
    RValue_SetReal(&result, Command_Unzip(path, destination, 0, 0, nullptr));
}
