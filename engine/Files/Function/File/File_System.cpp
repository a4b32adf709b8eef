// Files and directories by script name: existence, deletion, renaming,
// copying and directories.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/IO/Files/LoadSave.h"

namespace {

// Binds file and directory operations to the LoadSave_ layer, turning its answers into script
// numbers. Existence looks in both the bundle and the save area, while deletion and renaming first
// require a save file. Success is 1 and failure 0, except in file_copy and in directory_destroy,
// which sets no result.
void F_FileExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    Result_SetReal(result, LoadSave_FileExistsInBundle(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    // The existence test short-circuits: a file found only in the bundle gives 0 and no deletion
    // is tried.
    Result_SetReal(result, LoadSave_SaveFileExists(name) && LoadSave_DeleteFile(name) ? 1 : 0);
}

void F_FileRename(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* oldName = Arg_GetString(args, 0);
    const char* newName = Arg_GetString(args, 1);
    // When the old name is not a save file, the result is not written at all and keeps the
    // caller's value.
    if (LoadSave_SaveFileExists(oldName))
        Result_SetReal(result, LoadSave_RenameSaveFile(oldName, newName) ? 1 : 0);
}

void F_FileCopy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sourceName = Arg_GetString(args, 0);
    const char* targetName = Arg_GetString(args, 1);
    // The convention differs here: 0 means copied and -1 means failed, so a script must not test
    // this result as a boolean.
    Result_SetReal(result, LoadSave_CopyFile(sourceName, targetName) ? 0 : -1);
}

void F_DirectoryExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, LoadSave_FolderExists(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, LoadSave_CreateSaveFolder(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_DirectoryDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    LoadSave_RemoveSaveFolder(Arg_GetString(args, 0));
}

const BuiltinRow kFileSystemRows[] = {
    {"file_exists", F_FileExists, 1, 0},
    {"file_delete", F_FileDelete, 1, 0},
    {"file_rename", F_FileRename, 2, 0},
    {"file_copy", F_FileCopy, 2, 0},
    {"directory_exists", F_DirectoryExists, 1, 0},
    {"directory_create", F_DirectoryCreate, 1, 0},
    {"directory_destroy", F_DirectoryDestroy, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileSystemRows = kFileSystemRows;
