#include "host/fs/Folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/fs/FileStat.h"

namespace host {

bool Folder_Create(const char* path)
{
    return mkdir(path, 0777) == 0 || FileStat_IsFolder(path);
}

bool Folder_List(const char* path, std::vector<std::string>* names)
{
    DIR* stream = opendir(path);
    if (!stream)
        return false;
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
