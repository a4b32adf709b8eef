// Work on a name in an open folder (AT_FDCWD: the name is a path as it is),
// shared by the functions on plain paths and those below a folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/fs/FileStat.h"

namespace host {

// As Folder_List.
bool Folder_ListAt(int folder, const char* name, std::vector<std::string>* names);
// As Tree_Remove.
bool Tree_RemoveAt(int folder, const char* name);
// As Path_RenameNoReplace.
bool Path_RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);
// As FileStat_Get with fstatat's flags (AT_SYMLINK_NOFOLLOW, AT_EMPTY_PATH).
bool FileStat_At(int folder, const char* name, int flags, FileStat* out);
// The open flags of an fopen mode; -1 for a mode fopen refuses.
int File_ModeFlags(const char* mode);
// As File_OpenRegular, with the open flags of its mode (-1 fails).
FILE* File_OpenRegularAt(int folder, const char* name, int flags, const char* mode);

}  // namespace host
