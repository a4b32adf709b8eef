// Opening a file's contents for reading, and removing a file. The contents
// are read and written through stdio.
#pragma once

#include <cstdio>

namespace host {

// Null when the path cannot be opened. A pipe without a writer does not make
// the open wait.
FILE* File_OpenForReading(const char* path);
// Removes a file or link (never a folder).
bool File_Remove(const char* path);

}  // namespace host
