// Making and removing folders at resolved paths.
#include <string>

#include "Files/IO/Files/Directory.h"
#include "Files/IO/Files/LoadSave.h"
#include "host/fs/Beneath.h"

namespace {

bool CreateFolders(const char* path)
{
    std::string copy = path;
    return Directory_CreateRecursive(copy.data());
}

}  // namespace

bool LoadSave_CreateFolder(const char* path)
{
    const LoadSavePlace place = LoadSave_PlaceOf(path);
    if (!place.folder)
        return CreateFolders(path);
    // The save area itself is made where the system finds its path.
    return CreateFolders(place.folder) && host::Beneath_CreateFolders(place.folder, place.path);
}

bool LoadSave_RemoveFolder(const char* path)
{
    const LoadSavePlace place = LoadSave_PlaceOf(path);
    return place.folder ? host::Beneath_RemoveTree(place.folder, place.path) : Directory_DeleteTree(path);
}
