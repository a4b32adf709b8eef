#include "host/fs/File.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

FILE* File_OpenForReading(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

FILE* File_Open(const char* path, const char* mode)
{
    return fopen(path, mode);
}

bool File_Remove(const char* path)
{
    return unlink(path) == 0;
}

}  // namespace host
