/*
 * Reads and changes the process-wide working folder.
 */
#include "host/fs/WorkingFolder.h"

#include <unistd.h>

#include <cerrno>

namespace host {

std::string WorkingFolder_Get()
{
    std::string folder(256, '\0');
    // The buffer doubles while getcwd reports ERANGE: 256, 512, 1024 and so on.
    while (!getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE)
            return {};
        folder.resize(folder.size() * 2);
    }
    // Drops the unused tail, for the string still has the buffer's size.
    folder.resize(folder.find('\0'));
    return folder;
}

bool WorkingFolder_Set(const char* path)
{
    return chdir(path) == 0;
}

}  // namespace host
