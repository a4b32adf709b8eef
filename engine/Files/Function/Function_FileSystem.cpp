// Files and directories by script name: existence, deletion, renaming,
// copying, directories and attributes.
#include "Files/Code/Arguments.h"
#include "Files/Function/Function_FileBuiltins.h"
#include "Files/IO/Files/Directory.h"
#include "Files/IO/Files/FileAtomic.h"
#include "Files/IO/Files/FileInfo.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kFileSystemPathBytes = 2048;
constexpr int kDirectoryPathBytes = 1024;
// Bytes held on the stack for each step of a copy, so large files do not need a buffer of their
// own size.
constexpr size_t kCopyBlock = 4096;

// The save area's copy when there is one, else the game's own, else "".
void ResolveExisting(char* path, int capacity, const char* name)
{
    if (LoadSave_SaveFileExists(name))
        LoadSave_ResolveWritePath(path, capacity, name);
    else if (LoadSave_FileExistsInBundle(name))
        LoadSave_ResolveReadPath(path, capacity, name);
    else
        path[0] = '\0';
}

// Copies an open source into the writer in blocks; false on a read error.
bool CopyStream(FILE* source, FileAtomicWriter* writer)
{
    char block[kCopyBlock];
    size_t got = 0;
    // fread may return fewer bytes than asked, so only the count it gave is written. A 10000-byte
    // file goes through as 4096, 4096 and 1808, and the next read returns 0 and ends the loop.
    while ((got = fread(block, 1, sizeof(block), source)) > 0)
        FileAtomic_Write(writer, block, got);
    // fread returns 0 both at the end and on an error, and only ferror tells the two apart.
    return !ferror(source);
}

}  // namespace

void F_FileExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    RValue_SetReal(&result, LoadSave_FileExistsInBundle(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    // The existence test runs first, so the delete call is made only for names present in the save
    // area.
    RValue_SetReal(&result, LoadSave_SaveFileExists(name) && LoadSave_DeleteFile(name) ? 1 : 0);
}

void F_FileRename(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* oldName = Arg_GetString(args, 0);
    const char* newName = Arg_GetString(args, 1);
    // Leaves the result as the caller set it up. Only names that exist in the save area can be
    // renamed.
    if (!LoadSave_SaveFileExists(oldName))
        return;
    char oldPath[kFileSystemPathBytes];
    char newPath[kFileSystemPathBytes];
    LoadSave_ResolveWritePath(oldPath, sizeof(oldPath), oldName);
    LoadSave_ResolveWritePath(newPath, sizeof(newPath), newName);
    // An empty newPath means the new name did not resolve, and the rename is then not attempted.
    RValue_SetReal(&result, *newPath && LoadSave_RenameFile(oldPath, newPath) ? 1 : 0);
}

void F_FileCopy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Stays in place on each failure path, including a failed commit at the end.
    RValue_SetReal(&result, -1);
    const char* sourceName = Arg_GetString(args, 0);
    const char* targetName = Arg_GetString(args, 1);
    char sourcePath[kFileSystemPathBytes];
    char targetPath[kFileSystemPathBytes];
    ResolveExisting(sourcePath, sizeof(sourcePath), sourceName);
    LoadSave_ResolveWritePath(targetPath, sizeof(targetPath), targetName);
    File_CreateParentDirectory(targetPath);
    FILE* source = LoadSave_OpenFile(sourcePath, "rb");
    int32_t size = 0;
    // When the resolved path cannot be opened as a plain file, the content is read whole from the
    // bundle by its script name. Past the check below, exactly one of source and whole is set.
    uint8_t* whole = source ? nullptr : LoadSave_ReadBundleFile(sourceName, &size);
    if (!source && !whole) {
        Console_Printf("Unable to open source file %s\n", sourceName);
        return;
    }
    // The copy replaces the target only once it is complete.
    FileAtomicWriter writer;
    // From here the function must reach the clean-up below, so failures are recorded in ok and do
    // not return at once.
    bool ok = FileAtomic_Open(&writer, targetPath);
    if (!ok)
        Console_Printf("Unable to open destination file %s\n", targetName);
    else if (source)
        ok = CopyStream(source, &writer);
    else
        FileAtomic_Write(&writer, whole, size_t(size));
    // Both sources are released before the outcome is examined, so neither the abort nor the
    // commit path has to do it.
    if (source)
        fclose(source);
    MemoryManager_Free(whole);
    // Covers a writer that did not open as well as a read error partway through.
    if (!ok) {
        FileAtomic_Abort(&writer);
        return;
    }
    if (FileAtomic_Commit(&writer))
        RValue_SetReal(&result, 0);
}

void F_DirectoryExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    char path[kDirectoryPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    bool exists = Directory_Exists(path);
    // The save area is asked first; path is then reused for the game's own folder, so its first
    // value is lost.
    if (!exists) {
        LoadSave_ResolveReadPath(path, sizeof(path), name);
        exists = Directory_Exists(path);
    }
    RValue_SetReal(&result, exists ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    char path[kDirectoryPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), Arg_GetString(args, 0));
    RValue_SetReal(&result, LoadSave_CreateFolder(path) ? 1 : 0);
}

void F_DirectoryDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    char path[kDirectoryPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), Arg_GetString(args, 0));
    // An empty path means the name did not resolve, so no folder is removed.
    if (*path)
        LoadSave_RemoveFolder(path);
}

void F_FileAttributes(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    const int32_t requested = Arg_GetInt32(args, 1);
    char path[kFileSystemPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    int32_t attributes = File_Attributes(path);
    // A negative value means nothing was found at the save path, so the game's own copy is tried.
    if (attributes < 0) {
        LoadSave_ResolveReadPath(path, sizeof(path), name);
        attributes = File_Attributes(path);
    }
    // A bit is returned only when the file has it, FILE_ATTR_MASK allows it and the script asked
    // for it. Asking for 0 therefore gives 0, and the negative not-found value never reaches the
    // script.
    RValue_SetReal(&result, attributes < 0 ? 0 : (attributes & FILE_ATTR_MASK & requested));
}
