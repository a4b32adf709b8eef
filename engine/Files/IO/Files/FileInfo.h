// What is at a plain path: its attribute bits as scripts see them, whether it
// is a regular file, and renaming it.
#pragma once

#include <cstdint>

constexpr int32_t FILE_ATTR_READONLY = 0x01;  // the owner may not write it
constexpr int32_t FILE_ATTR_HIDDEN = 0x02;  // the name starts with "."
constexpr int32_t FILE_ATTR_SYSTEM = 0x04;  // never set on Linux
constexpr int32_t FILE_ATTR_DIRECTORY = 0x10;
constexpr int32_t FILE_ATTR_ARCHIVE = 0x20;  // a regular file
constexpr int32_t FILE_ATTR_MASK = 0x37;

bool File_IsRegularFile(const char* path);
// 0 when the file got its new name. An existing file of the new name is
// never replaced: the rename then fails.
int File_RenameRaw(const char* oldPath, const char* newPath);
// The attribute bits of a resolved path (links followed, in the save area
// only while they stay inside it), or -1 when there is nothing there.
int32_t File_Attributes(const char* path);
