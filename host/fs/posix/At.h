// Work on a name in an open folder (AT_FDCWD: the name is a path as it is),
// shared by the functions on plain paths and those below a folder.
#pragma once

#include <string>
#include <vector>

namespace host {

// As Folder_List.
bool Folder_ListAt(int folder, const char* name, std::vector<std::string>* names);
// As Tree_Remove.
bool Tree_RemoveAt(int folder, const char* name);
// As Path_RenameNoReplace.
bool Path_RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);

}  // namespace host
