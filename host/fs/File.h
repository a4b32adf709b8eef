// Opening a file's contents, and removing a file. The contents are read and
// written through stdio.
#pragma once

#include <cstdio>

namespace host {

// Null when the path cannot be opened or is not a regular file.
FILE* File_OpenForReading(const char* path);
// A stream with an fopen mode ("r", "w" or "a", then "+", "b", "x"); null
// (errno set) when the path cannot be opened so.
FILE* File_Open(const char* path, const char* mode);
// As File_Open, but only a regular file: anything else there (a pipe, a
// device, a socket, a folder) fails at once, without waiting for a peer and
// without the open reaching a device.
FILE* File_OpenRegular(const char* path, const char* mode);
// Removes a file or link (never a folder).
bool File_Remove(const char* path);

}  // namespace host
