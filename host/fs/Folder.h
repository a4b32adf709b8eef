// One folder: making it and listing what it holds.
#pragma once

#include <string>
#include <vector>

namespace host {

// True when a folder is at the path afterwards (made now or there before).
// The parent must exist.
bool Folder_Create(const char* path);
// The names in the folder, without "." and "..", in the order the system
// gives them. False when the folder cannot be read to the end.
bool Folder_List(const char* path, std::vector<std::string>* names);

}  // namespace host
