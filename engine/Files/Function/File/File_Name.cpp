// File-name strings. Scripts may write "\" or "/"; both separate folders here.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/IO/Files/Filename.h"

namespace {

// Splits and rebuilds file-name strings for scripts. Each builtin reads its arguments, lets one
// Filename_ helper do the work and passes the returned text to Result_SetText; nothing here checks
// that the path exists.
void F_FilenameName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, Filename_Name(Arg_GetString(args, 0)));
}

void F_FilenamePath(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, Filename_Path(Arg_GetString(args, 0)));
}

void F_FilenameDir(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, Filename_Dir(Arg_GetString(args, 0)));
}

void F_FilenameDrive(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, Filename_Drive(Arg_GetString(args, 0)));
}

void F_FilenameExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, Filename_Ext(Arg_GetString(args, 0)));
}

void F_FilenameChangeExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* path = Arg_GetString(args, 0);
    const char* extension = Arg_GetString(args, 1);
    Result_SetText(result, Filename_ChangeExt(path, extension));
}

// The third field matches the number of arguments each function reads. The functions ignore argc,
// so the two must change together: F_FilenameChangeExt reads args[1] without a check.
const BuiltinRow kFileNameRows[] = {
    {"filename_name", F_FilenameName, 1, 0}, {"filename_path", F_FilenamePath, 1, 0},
    {"filename_dir", F_FilenameDir, 1, 0},   {"filename_drive", F_FilenameDrive, 1, 0},
    {"filename_ext", F_FilenameExt, 1, 0},   {"filename_change_ext", F_FilenameChangeExt, 2, 0},
};

}  // namespace

// The extern declaration in File_Rows.h gives this const external linkage; without that include it
// would be private to this file.
const std::span<const BuiltinRow> g_FileNameRows = kFileNameRows;
