// The whole-file functions over the resolvers.
#include <cstring>
#include <string>

#include "Files/IO/Files/FileAtomic.h"
#include "Files/IO/Files/FileInfo.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "host/fs/Beneath.h"
#include "host/fs/File.h"
#include "host/fs/FileStat.h"

namespace {

constexpr int kLoadSaveFilesPathBytes = 2048;

// Paths in the save area are opened below its folder, so that the save area's rule for links
// holds; other paths are opened as they are.
FILE* OpenForReading(const char* path)
{
    const LoadSavePlace place = LoadSave_PlaceOf(path);
    return place.folder ? host::Beneath_OpenForReading(place.folder, place.path) : host::File_OpenForReading(path);
}

// Also what cannot be read is present.
bool PathPresent(const char* path)
{
    host::FileStat info;
    // No canRead is passed, so the question of access is never asked. LoadSave_FileExists differs
    // in just that.
    return LoadSave_StatAt(path, &info, nullptr) && info.kind != host::FileKind::Folder;
}

// A name the save area refuses is reported as a write reports it, unless the
// read may still go ahead: a file the open dialog allowed loads without an
// error line.
void ReportRefused(const char* name, const char* savePath)
{
    // Only an empty savePath, a refusal, goes further; null and empty names are not reported.
    if (*savePath || !name || !*name)
        return;
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveReadPath(path, sizeof(path), name);
    // The resolver is called for the line it logs. Its result is not used, since the quiet
    // resolver already refused this name.
    if (!*path)
        LoadSave_ResolveWritePath(path, sizeof(path), name);
}

}  // namespace

FILE* LoadSave_OpenSaveOrBundleFile(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    // SaveFileExists has already reported a refusal where one is due, so the path is resolved with
    // the quiet resolver and no second message appears.
    if (LoadSave_SaveFileExists(name))
        LoadSave_ResolveSavePath(path, sizeof(path), name);
    else if (LoadSave_FileExistsInBundle(name))
        LoadSave_ResolveReadPath(path, sizeof(path), name);
    else
        return nullptr;
    return OpenForReading(path);
}

bool LoadSave_StatAt(const char* path, host::FileStat* out, bool* canRead)
{
    *out = host::FileStat{};
    // An empty path is how the resolvers say "refused", so a refused name counts as missing for
    // the callers built on this function.
    if (!path || !*path)
        return false;
    const LoadSavePlace place = LoadSave_PlaceOf(path);
    if (place.folder)
        return host::Beneath_Stat(place.folder, place.path, out, canRead);
    if (!host::FileStat_Get(path, out))
        return false;
    // On this branch canRead is written only when something was found, so a caller must give it a
    // starting value, as LoadSave_FileExists does.
    if (canRead)
        *canRead = host::FileStat_CanRead(path);
    return true;
}

bool LoadSave_FileExists(const char* path)
{
    host::FileStat info;
    bool canRead = false;
    return LoadSave_StatAt(path, &info, &canRead) && info.kind != host::FileKind::Folder && canRead;
}

uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size)
{
    if (!path || !*path)
        return nullptr;
    FILE* opened = OpenForReading(path);
    if (!opened)
        return nullptr;
    // Kind and size are asked of the open file, not of the path, so they belong to the very file
    // that is read even if the path is replaced meanwhile.
    host::FileStat info;
    uint8_t* block = nullptr;
    if (host::FileStat_OfOpen(opened, &info) && info.kind == host::FileKind::File && info.size < INT32_MAX) {
        // One byte more than the file for the NUL. The limit above keeps this within int32: a file
        // of 2147483646 bytes takes a block of 2147483647. An empty file gives a block holding
        // just the NUL, not null.
        block = static_cast<uint8_t*>(LX_ALLOC(info.size + 1, false));
        if (fread(block, 1, size_t(info.size), opened) == size_t(info.size)) {
            block[info.size] = 0;
            if (size)
                *size = int32_t(info.size);
        } else {
            // Fewer bytes came than the size promised, so the partial block is dropped and size is
            // left unwritten.
            MemoryManager_Free(block);
            block = nullptr;
        }
    }
    fclose(opened);
    return block;
}

bool LoadSave_WriteWholeFile(const char* path, const void* bytes, int32_t length)
{
    FileAtomicWriter writer;
    // A negative length is turned away before the writer is opened; cast to size_t it would become
    // a huge count.
    if (length < 0 || !FileAtomic_Open(&writer, path))
        return false;
    // The result of the write is not looked at here; FileAtomic_Commit gives the verdict on the
    // whole file.
    FileAtomic_Write(&writer, bytes, size_t(length));
    return FileAtomic_Commit(&writer);
}

FILE* LoadSave_OpenFile(const char* path, const char* mode)
{
    if (!path || !*path || !mode)
        return nullptr;
    const LoadSavePlace place = LoadSave_PlaceOf(path);
    return place.folder ? host::Beneath_Open(place.folder, place.path, mode) : host::File_OpenRegular(path, mode);
}

bool LoadSave_RenameFile(const char* from, const char* to)
{
    // Each end gets its own place, so one may lie in the save area and the other outside it, with
    // a null folder for the latter.
    const LoadSavePlace source = LoadSave_PlaceOf(from);
    const LoadSavePlace target = LoadSave_PlaceOf(to);
    return host::Beneath_RenameNoReplace(source.folder, source.path, target.folder, target.path);
}

bool LoadSave_FileExistsInBundle(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveReadPath(path, sizeof(path), name);
    return LoadSave_FileExists(path);
}

bool LoadSave_SaveFileExists(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveSavePath(path, sizeof(path), name);
    // The path was resolved quietly, so the refusal is reported here, and only if the reads refuse
    // the name as well.
    ReportRefused(name, path);
    return LoadSave_FileExists(path);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveReadPath(path, sizeof(path), name);
    return LoadSave_ReadWholeFile(path, size);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveSavePath(path, sizeof(path), name);
    return LoadSave_ReadWholeFile(path, size);
}

uint8_t* LoadSave_ReadSaveOrBundleFile(const char* name, int32_t* size)
{
    // Once the save area has a readable file, its copy decides: if reading it then fails, for
    // instance because it is too large, the result is null and the program's file is not tried.
    if (LoadSave_SaveFileExists(name))
        return LoadSave_ReadSaveFile(name, size);
    if (LoadSave_FileExistsInBundle(name))
        return LoadSave_ReadBundleFile(name, size);
    return nullptr;
}

int64_t LoadSave_SaveOrBundleFileSize(const char* name)
{
    // The file is opened but not read, so the size limit of LoadSave_ReadWholeFile does not apply.
    FILE* opened = LoadSave_OpenSaveOrBundleFile(name);
    if (!opened)
        return -1;
    host::FileStat info;
    const bool known = host::FileStat_OfOpen(opened, &info);
    fclose(opened);
    // A size that int64 cannot hold would turn negative in the cast, so it is reported as -1, like
    // a size that could not be found out.
    return known && info.size <= uint64_t(INT64_MAX) ? int64_t(info.size) : -1;
}

bool LoadSave_SaveFilePresent(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveSavePath(path, sizeof(path), name);
    ReportRefused(name, path);
    return PathPresent(path);
}

bool LoadSave_BundleFilePresent(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveReadPath(path, sizeof(path), name);
    return PathPresent(path);
}

bool LoadSave_WriteFile(const char* name, const void* bytes, int32_t length)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    // Checked before the parent folder is made, so a refused name or a negative length leaves no
    // new folder behind.
    if (!*path || length < 0)
        return false;
    // This reports nothing back; if the folder could not be made, opening the writer is what
    // fails.
    File_CreateParentDirectory(path);
    return LoadSave_WriteWholeFile(path, bytes, length);
}

void LoadSave_ReportFailedSave(const char* path)
{
    if (path && *path)
        Console_Printf("ERROR!!! :: Failed to save file: %s\n", path);
}

void LoadSave_ReportFailedSaveOf(const char* name)
{
    // An empty name has no path to show, and its resolution says nothing.
    if (!name || !*name) {
        Console_Printf("ERROR!!! :: Failed to save file: the file name is empty\n");
        return;
    }
    char path[kLoadSaveFilesPathBytes];
    // The quiet resolver is used because the save itself already logged any refusal. A refused
    // name gives an empty path, for which LoadSave_ReportFailedSave prints nothing.
    LoadSave_ResolveSavePath(path, sizeof(path), name);
    LoadSave_ReportFailedSave(path);
}

bool LoadSave_DeleteFile(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    // The name is resolved as a write, so a refusal is logged and the program's own files are not
    // searched for it.
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    if (!*path)
        return false;
    const LoadSavePlace place = LoadSave_PlaceOf(path);
    return place.folder ? host::Beneath_Remove(place.folder, place.path) : host::File_Remove(path);
}

bool LoadSave_ResolveExisting(char* dst, int capacity, const char* name)
{
    // The save area comes first, so a saved file hides a file of the same name among the program's
    // files.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_ResolveWritePath(dst, capacity, name);
        return true;
    }
    if (LoadSave_FileExistsInBundle(name)) {
        LoadSave_ResolveReadPath(dst, capacity, name);
        return true;
    }
    // Written without a look at capacity, so dst must have room for at least one byte.
    dst[0] = '\0';
    return false;
}

bool LoadSave_RenameSaveFile(const char* oldName, const char* newName)
{
    char oldPath[kLoadSaveFilesPathBytes];
    char newPath[kLoadSaveFilesPathBytes];
    LoadSave_ResolveWritePath(oldPath, sizeof(oldPath), oldName);
    LoadSave_ResolveWritePath(newPath, sizeof(newPath), newName);
    // An empty newPath means the new name was refused, and the rename is then not attempted.
    return *newPath && LoadSave_RenameFile(oldPath, newPath);
}

int32_t LoadSave_Attributes(const char* name)
{
    char path[kLoadSaveFilesPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    const int32_t attributes = File_Attributes(path);
    // A file may have no attribute bits set, so 0 is a valid answer; only a negative value sends
    // the search on to the read path.
    if (attributes >= 0)
        return attributes;
    LoadSave_ResolveReadPath(path, sizeof(path), name);
    return File_Attributes(path);
}

void File_CreateParentDirectory(const char* path)
{
    char copy[kLoadSaveFilesPathBytes];
    // A path that does not fit in the copy is passed over silently, and no folder is made.
    if (!path || strlen(path) >= sizeof(copy))
        return;
    strcpy(copy, path);
    // Everything from the last "/" on is cut off: "/save/a/b.txt" makes "/save/a". A path without
    // "/" has no parent to make.
    char* separator = strrchr(copy, '/');
    if (!separator)
        return;
    *separator = '\0';
    LoadSave_CreateFolder(copy);
}
