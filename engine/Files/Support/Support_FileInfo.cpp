// What a path is: file or folder, its attributes, renaming, the current directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/RValue.h"
#include "Files/Support/Support_File.h"

bool File_IsRegularFile(const char* path)
{
    struct stat info;
    // stat follows links, so a link to a regular file counts as one.
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

int File_RenameRaw(const char* oldPath, const char* newPath)
{
    // The kernel tests and renames in one step, so no file can appear in between.
    if (renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE) == 0)
        return 0;
    // Other errors, such as EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without the no-replace rename: test first, then rename.
    struct stat info;
    // lstat also finds a link whose target is gone, which rename would replace.
    if (lstat(newPath, &info) == 0)
        return -1;
    return rename(oldPath, newPath) == 0 ? 0 : -1;
}

int32_t File_Attributes(const char* path)
{
    struct stat info;
    if (!path || !*path || stat(path, &info) != 0)
        return -1;
    int32_t attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= FILE_ATTR_DIRECTORY;
    else if (S_ISREG(info.st_mode))
        attributes |= FILE_ATTR_ARCHIVE;
    // Looks at the owner's write bit, not at what this process may do.
    if (!(info.st_mode & S_IWUSR))
        attributes |= FILE_ATTR_READONLY;
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    // "/x/.cfg" is hidden; "." and ".." are not.
    if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
        attributes |= FILE_ATTR_HIDDEN;
    return attributes;
}

char* CurrentDirectory_Get()
{
    std::string directory(256, '\0');
    // Doubles the buffer, 256 to 512 to 1024, for as long as ERANGE says it is too short.
    while (!getcwd(directory.data(), directory.size())) {
        if (errno != ERANGE)
            return String_Duplicate("");
        directory.resize(directory.size() * 2);
    }
    return String_Duplicate(directory.c_str());
}
