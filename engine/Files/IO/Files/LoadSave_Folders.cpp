// Making and removing folders at resolved paths and at script names.
#include <string>

#include "Files/IO/Files/Directory.h"
#include "Files/IO/Files/LoadSave.h"
#include "host/fs/Beneath.h"
#include "host/fs/FileStat.h"

namespace {

constexpr int kLoadSaveFolderPathBytes = 1024;

bool CreateFolders(const char* path)
{
    // Directory_CreateRecursive is handed a writable buffer, so it gets a copy and the caller's
    // path stays untouched.
    std::string copy = path;
    return Directory_CreateRecursive(copy.data());
}

}  // namespace

bool LoadSave_CreateFolder(const char* path)
{
    // Outside the save area, or with the sandbox off, the place has no folder and the path is made
    // directly.
    const LoadSavePlace place = LoadSave_PlaceOf(path);
    if (!place.folder)
        return CreateFolders(path);
    // The save area itself is made where the system finds its path.
    return CreateFolders(place.folder) && host::Beneath_CreateFolders(place.folder, place.path);
}

bool LoadSave_FolderAt(const char* path)
{
    host::FileStat info;
    // Access is not asked for, so a folder this process may not read still counts.
    return LoadSave_StatAt(path, &info, nullptr) && info.kind == host::FileKind::Folder;
}

bool LoadSave_RemoveFolder(const char* path)
{
    const LoadSavePlace place = LoadSave_PlaceOf(path);
    return place.folder ? host::Beneath_RemoveTree(place.folder, place.path) : Directory_DeleteTree(path);
}

bool LoadSave_FolderExists(const char* name)
{
    char path[kLoadSaveFolderPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    // The save area is asked first. Its lookup resolves the name as a write, so a refusal there is
    // logged even when the read path then finds the folder.
    if (LoadSave_FolderAt(path))
        return true;
    LoadSave_ResolveReadPath(path, sizeof(path), name);
    return LoadSave_FolderAt(path);
}

bool LoadSave_CreateSaveFolder(const char* name)
{
    char path[kLoadSaveFolderPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    return LoadSave_CreateFolder(path);
}

void LoadSave_RemoveSaveFolder(const char* name)
{
    char path[kLoadSaveFolderPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    // The path is empty when the name was refused, and an empty path must not reach a function
    // that deletes a whole tree.
    if (*path)
        LoadSave_RemoveFolder(path);
}
