// What a path is: file or folder, its attributes, renaming.
#include "Files/IO/Files/FileInfo.h"

#include <cstring>

#include "Files/IO/Files/LoadSave.h"
#include "host/fs/FileStat.h"
#include "host/fs/Rename.h"

bool File_IsRegularFile(const char* path)
{
    return path && host::FileStat_IsFile(path);
}

int File_RenameRaw(const char* oldPath, const char* newPath)
{
    return host::Path_RenameNoReplace(oldPath, newPath) ? 0 : -1;
}

// A read-only regular file named ".cfg" gives 0x20 + 0x01 + 0x02 = 0x23. An entry that is neither
// file nor folder gets no type bit.
int32_t File_Attributes(const char* path)
{
    host::FileStat info;
    if (!LoadSave_StatAt(path, &info, nullptr))
        return -1;
    int32_t attributes = 0;
    if (info.kind == host::FileKind::Folder)
        attributes |= FILE_ATTR_DIRECTORY;
    else if (info.kind == host::FileKind::File)
        attributes |= FILE_ATTR_ARCHIVE;
    if (!info.ownerCanWrite)
        attributes |= FILE_ATTR_READONLY;
    // Only the last part of the path decides hidden, so "/.a/b" is not hidden. The names "." and
    // ".." are excluded because their dot does not mark a hidden entry.
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0)
        attributes |= FILE_ATTR_HIDDEN;
    return attributes;
}
