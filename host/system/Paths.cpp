/*
 * Builds file paths beside the running executable or from the working directory; an empty string
 * means the system could not tell where that is.
 */
#include "host/system/Paths.h"

#include <limits.h>
#include <unistd.h>

namespace host {

std::string ExecutableDirectoryFile(const char* name)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    std::string directory(path, size_t(length));
    // Keeps the last slash: /opt/app/run becomes /opt/app/ before the name is added.
    directory.resize(directory.rfind('/') + 1);
    return directory + name;
}

std::string AbsolutePath(const char* path)
{
    if (path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd)))
        return {};
    std::string absolute = cwd;
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + path;
}

}  // namespace host
