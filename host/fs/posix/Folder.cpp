#include "host/fs/Folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/fs/FileStat.h"
#include "host/fs/posix/At.h"

namespace host {

bool Folder_Create(const char* path)
{
    return mkdir(path, 0777) == 0 || FileStat_IsFolder(path);
}

bool Folder_List(const char* path, std::vector<std::string>* names)
{
    return Folder_ListAt(AT_FDCWD, path, names);
}

// Below an open folder the name itself must be the folder (a link there is
// not followed); a plain path is opened as the system finds it.
bool Folder_ListAt(int folder, const char* name, std::vector<std::string>* names)
{
    const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder == AT_FDCWD ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    DIR* stream = fdopendir(fd);
    if (!stream) {
        close(fd);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(stream);
        if (!entry)
            break;
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
    }
    const bool complete = errno == 0;
    closedir(stream);
    return complete;
}

}  // namespace host
