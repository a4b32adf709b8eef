// The file layer under the file builtins and the sandbox: directories,
// path tests, renaming, file-name splitting and the current directory.
// Paths are UTF-8 and use "/"; strings returned as "new" come from the
// memory manager and belong to the caller.
#pragma once

#include <cstdint>

// File attribute bits as scripts see them.
constexpr int32_t FILE_ATTR_READONLY = 0x01;  // the owner may not write it
constexpr int32_t FILE_ATTR_HIDDEN = 0x02;    // the name starts with "."
constexpr int32_t FILE_ATTR_SYSTEM = 0x04;    // never set on Linux
constexpr int32_t FILE_ATTR_DIRECTORY = 0x10;
constexpr int32_t FILE_ATTR_ARCHIVE = 0x20;   // a regular file
constexpr int32_t FILE_ATTR_MASK = 0x37;

// True when the directory exists afterwards; missing parents are made first.
// One trailing "/" is removed from the path itself.
bool Directory_CreateRecursive(char* path);
bool Directory_CreateOne(const char* path);
// Deletes the directory with everything in it; nothing for null.
void Directory_Delete(const char* path);
// True when the directory itself was removed. Links inside are removed,
// never followed.
bool Directory_DeleteTree(const char* path);
bool Directory_Exists(const char* path);

bool File_IsRegularFile(const char* path);
// 0 when the file got its new name. An existing file of the new name is
// never replaced: the rename then fails.
int File_RenameRaw(const char* oldPath, const char* newPath);
// The attribute bits of the path (links followed), or -1 when there is nothing there.
int32_t File_Attributes(const char* path);

// New strings: the drive (always empty here), the extension from the last
// "." with the dot, the name after the last "\" or "/".
char* Filename_Drive(const char* path);
char* Filename_Ext(const char* path);
char* Filename_Name(const char* path);

// New string: the process's working directory; empty when it cannot be read.
char* CurrentDirectory_Get();
