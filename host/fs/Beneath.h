// Files and folders below a folder, reached without leaving it. The path is
// walked one name at a time from the folder: a link is followed only while
// it leads to a place below the folder (a relative target, or an absolute
// one that starts with the folder's path), and ".." never climbs above the
// folder. A path that would lead out fails as a missing one does. The
// folder's own path is opened as the system finds it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/fs/FileStat.h"

namespace host {

// As File_OpenForReading: a regular file only.
FILE* Beneath_OpenForReading(const char* folder, const char* path);
// As File_OpenRegular, with an fopen mode ("r", "w" or "a", then "+", "b", "x").
FILE* Beneath_Open(const char* folder, const char* path, const char* mode);
// Removes a file or a link (never a folder); a link that leads out stays.
bool Beneath_Remove(const char* folder, const char* path);
// True when a folder is at the path afterwards; missing folders on the way
// are made.
bool Beneath_CreateFolders(const char* folder, const char* path);
// As Folder_List; an empty path is the folder itself.
bool Beneath_ListFolder(const char* folder, const char* path, std::vector<std::string>* names);
// As Tree_Remove; an empty path removes the folder itself.
bool Beneath_RemoveTree(const char* folder, const char* path);
// As Path_RenameNoReplace, each path below its folder; a null folder takes
// its path as it is.
bool Beneath_RenameNoReplace(const char* fromFolder, const char* from, const char* toFolder, const char* to);
// What the walk reaches (an empty path is the folder itself), and, when
// canRead is given, whether this process may read it. False (kind Missing)
// where the other functions would fail: a path that leads out is missing,
// whatever is at its end. Each name is looked at in the folder held open
// before it, so that nothing swapped in on the way is followed; only while
// no descriptor is free is the path walked by names.
bool Beneath_Stat(const char* folder, const char* path, FileStat* out, bool* canRead);

}  // namespace host
