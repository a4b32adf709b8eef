/*
 * Builds path strings from the program's own location, the working folder or the links on disk.
 * Failure comes back as an empty string, except that the link-resolving call also hands out errno.
 * Nothing is cached: each call asks the system again.
 */
#include "host/fs/Paths.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "host/fs/WorkingFolder.h"

namespace host {

std::string ExecutableDirectoryFile(const char* name)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating zero, so the returned length bounds the string.
    std::string directory(path, size_t(length));
    // Cuts after the last slash but keeps it: /opt/app/run becomes /opt/app/.
    directory.resize(directory.rfind('/') + 1);
    return directory + name;
}

std::string AbsolutePath(const char* path)
{
    if (path[0] == '/')
        return path;
    std::string absolute = WorkingFolder_Get();
    if (absolute.empty())
        return {};
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + path;
}

std::string NormalAbsolutePath(const char* path)
{
    const std::string absolute = AbsolutePath(path);
    if (absolute.empty())
        return {};
    // Works on the text alone: /a/b/../c becomes /a/c even when b is a link.
    return std::filesystem::path(absolute).lexically_normal().string();
}

std::string RealPath(const char* path, int* error)
{
    char* real = realpath(path, nullptr);
    if (!real) {
        *error = errno;
        return {};
    }
    std::string result = real;
    free(real);
    return result;
}

}  // namespace host
