// Making and removing directories.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Files/Support/Support_File.h"

namespace {

// Removes everything inside the open directory; closes it. False at the
// first entry that cannot be removed.
bool DeleteContents(int directory)
{
    // On success the stream owns the descriptor and closedir closes both; on failure it must be
    // closed by hand.
    DIR* stream = fdopendir(directory);
    if (!stream) {
        close(directory);
        return false;
    }
    bool ok = true;
    while (ok) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        errno = 0;
        const dirent* entry = readdir(stream);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        // Following these two would recurse into the directory itself and its parent.
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        // A link to a directory is seen as a link here, so it is unlinked like a file and its
        // target stays.
        if (fstatat(dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            // Entries of a directory without write permission cannot be removed.
            if (!(info.st_mode & S_IWUSR) || !(info.st_mode & S_IXUSR))
                fchmodat(dirfd(stream), entry->d_name, (info.st_mode & 07777) | S_IRWXU, 0);
            const int child = openat(dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // DeleteContents closes the child, which must be empty before AT_REMOVEDIR can
            // succeed.
            ok = child >= 0 && DeleteContents(child) && unlinkat(dirfd(stream), entry->d_name, AT_REMOVEDIR) == 0;
        } else {
            ok = unlinkat(dirfd(stream), entry->d_name, 0) == 0;
        }
    }
    closedir(stream);
    return ok;
}

}  // namespace

bool Directory_CreateOne(const char* path)
{
    // A path that exists already counts as success if it is a directory, but not if it is a file.
    return mkdir(path, 0777) == 0 || (errno == EEXIST && Directory_Exists(path));
}

bool Directory_CreateRecursive(char* path)
{
    if (!path || !*path)
        return false;
    size_t length = strlen(path);
    // Shortens the caller's own buffer. The path "/" becomes empty and returns true below.
    if (path[length - 1] == '/')
        path[--length] = '\0';
    if (length == 0 || Directory_Exists(path))
        return true;
    // Each folder on the way, parents first. A relative name's first folder
    // has no parent to be made in, so it must exist already.
    const std::string full(path, length);
    // For "a/b/c" the prefixes tried are "a", "a/b" and "a/b/c".
    for (size_t end = 1; end <= length; ++end) {
        if (end < length && full[end] != '/')
            continue;
        // Skips the empty name between doubled slashes, as in "a//b".
        if (full[end - 1] == '/')
            continue;
        const std::string folder = full.substr(0, end);
        if (Directory_Exists(folder.c_str()))
            continue;
        if (folder.find('/') == std::string::npos || !Directory_CreateOne(folder.c_str()))
            return false;
    }
    return true;
}

bool Directory_DeleteTree(const char* path)
{
    // With O_NOFOLLOW a path that is itself a link fails to open, and nothing is deleted.
    const int directory = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return false;
    struct stat info;
    if (fstat(directory, &info) == 0 && (!(info.st_mode & S_IWUSR) || !(info.st_mode & S_IXUSR)))
        fchmod(directory, (info.st_mode & 07777) | S_IRWXU);
    return DeleteContents(directory) && rmdir(path) == 0;
}

void Directory_Delete(const char* path)
{
    if (path)
        Directory_DeleteTree(path);
}

bool Directory_Exists(const char* path)
{
    struct stat info;
    // stat follows links, so a link to a directory counts.
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
