/*
 * Opens and removes files by path, and holds the opening of regular files shared with the paths
 * below a folder. File_OpenRegularAt opens a descriptor, checks it and puts the stream on it.
 * File_Open goes straight to fopen and makes no such check.
 */
#include "host/fs/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/fs/posix/At.h"

namespace host {

int File_ModeFlags(const char* mode)
{
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    // Only the access bits change for '+': "w+b" becomes O_RDWR and keeps O_CREAT and O_TRUNC.
    // Other letters, such as 'b', are passed over.
    for (const char* letter = mode + 1; *letter; ++letter) {
        if (*letter == '+')
            flags = (flags & ~O_ACCMODE) | O_RDWR;
        else if (*letter == 'x')
            flags |= O_EXCL;
    }
    return flags;
}

// Opened without waiting (a pipe's open waits for its peer otherwise), then
// kept only when it is a regular file, on which the flag changes nothing.
FILE* File_OpenRegularAt(int folder, const char* name, int flags, const char* mode)
{
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = openat(folder, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    // Asked of the descriptor, not the name, so the file checked is the file opened.
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!regular) {
        close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, mode);
    // Without a stream the descriptor is still owned here; otherwise fclose closes it.
    if (!file)
        close(fd);
    return file;
}

FILE* File_OpenForReading(const char* path)
{
    return File_OpenRegularAt(AT_FDCWD, path, O_RDONLY, "rb");
}

FILE* File_Open(const char* path, const char* mode)
{
    return fopen(path, mode);
}

FILE* File_OpenRegular(const char* path, const char* mode)
{
    return File_OpenRegularAt(AT_FDCWD, path, File_ModeFlags(mode), mode);
}

bool File_Remove(const char* path)
{
    return unlink(path) == 0;
}

}  // namespace host
