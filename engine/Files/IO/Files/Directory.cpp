// Making and removing directories, and the working directory.
#include "Files/IO/Files/Directory.h"

#include <cstring>
#include <string>

#include "Files/Code/Value/RValue.h"
#include "host/fs/FileStat.h"
#include "host/fs/Folder.h"
#include "host/fs/Tree.h"
#include "host/fs/WorkingFolder.h"

bool Directory_CreateOne(const char* path)
{
    return host::Folder_Create(path);
}

bool Directory_CreateRecursive(char* path)
{
    if (!path || !*path)
        return false;
    size_t length = strlen(path);
    if (path[length - 1] == '/')
        path[--length] = '\0';
    if (length == 0 || Directory_Exists(path))
        return true;
    // Each folder on the way, parents first. A relative name's first folder
    // has no parent to be made in, so it must exist already.
    const std::string full(path, length);
    for (size_t end = 1; end <= length; ++end) {
        if (end < length && full[end] != '/')
            continue;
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
    return host::Tree_Remove(path);
}

void Directory_Delete(const char* path)
{
    if (path)
        Directory_DeleteTree(path);
}

bool Directory_Exists(const char* path)
{
    return path && host::FileStat_IsFolder(path);
}

char* CurrentDirectory_Get()
{
    return String_Duplicate(host::WorkingFolder_Get().c_str());
}
