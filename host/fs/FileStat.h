// What is at a path: its kind, size and whether its owner may write it.
#pragma once

#include <cstdint>
#include <cstdio>

namespace host {

enum class FileKind : uint8_t { Missing, File, Folder, Link, Other };

struct FileStat {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0;
    bool ownerCanWrite = false;
};

// Links are followed; false (kind Missing) when nothing is there or it cannot be read.
bool FileStat_Get(const char* path, FileStat* out);
// The path itself: a link is reported as Link.
bool FileStat_GetLink(const char* path, FileStat* out);
// An open file.
bool FileStat_OfOpen(FILE* file, FileStat* out);

bool FileStat_IsFile(const char* path);
bool FileStat_IsFolder(const char* path);
// True when this process may read or write the path, as the system decides for it.
bool FileStat_CanRead(const char* path);
bool FileStat_CanWrite(const char* path);

}  // namespace host
