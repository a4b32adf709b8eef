/*
 * Fills a FileStat from the system's answer about a path, a name in an open folder or an open
 * stream. These queries differ in how they reach the file and whether they follow a link, and all
 * end in Fill.
 */
#include "host/fs/FileStat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/fs/posix/At.h"

namespace host {

namespace {

FileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::File;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

// The info is a reference, so it is read after the call that gave the result. A failed call leaves
// it unset, and out is then just reset.
bool Fill(int result, const struct stat& info, FileStat* out)
{
    *out = FileStat{};
    if (result != 0)
        return false;
    out->kind = KindOf(info.st_mode);
    out->size = uint64_t(info.st_size);
    // The owner's bit alone, whoever runs this: true for 0644, false for 0444.
    out->ownerCanWrite = (info.st_mode & S_IWUSR) != 0;
    return true;
}

}  // namespace

bool FileStat_Get(const char* path, FileStat* out)
{
    struct stat info;
    return Fill(stat(path, &info), info, out);
}

bool FileStat_At(int folder, const char* name, int flags, FileStat* out)
{
    struct stat info;
    return Fill(fstatat(folder, name, &info, flags), info, out);
}

bool FileStat_GetLink(const char* path, FileStat* out)
{
    struct stat info;
    return Fill(lstat(path, &info), info, out);
}

bool FileStat_OfOpen(FILE* file, FileStat* out)
{
    struct stat info;
    // Bytes still in the stream's buffer are not in the size yet.
    return Fill(fstat(fileno(file), &info), info, out);
}

bool FileStat_IsFile(const char* path)
{
    FileStat stat;
    return FileStat_Get(path, &stat) && stat.kind == FileKind::File;
}

bool FileStat_IsFolder(const char* path)
{
    FileStat stat;
    return FileStat_Get(path, &stat) && stat.kind == FileKind::Folder;
}

bool FileStat_CanRead(const char* path)
{
    // The system's access check goes by the real user, not the effective one.
    return access(path, R_OK) == 0;
}

bool FileStat_CanWrite(const char* path)
{
    return access(path, W_OK) == 0;
}

}  // namespace host
