#include "host/fs/Tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/fs/FileStat.h"
#include "host/fs/Folder.h"
#include "host/fs/posix/At.h"

namespace host {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool TreeIsDotOrDotDot(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// A folder the owner may not write or search keeps its entries.
bool TreeNeedsOwnerAccess(mode_t mode)
{
    return !(mode & S_IWUSR) || !(mode & S_IXUSR);
}

// Removes everything inside the open folder and closes it.
bool TreeRemoveContents(int folder)
{
    DIR* stream = fdopendir(folder);
    if (!stream) {
        close(folder);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent* entry = readdir(stream);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        if (TreeIsDotOrDotDot(entry->d_name))
            continue;
        struct stat info;
        if (fstatat(dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (!S_ISDIR(info.st_mode)) {
            ok = unlinkat(dirfd(stream), entry->d_name, 0) == 0;
            continue;
        }
        if (TreeNeedsOwnerAccess(info.st_mode))
            fchmodat(dirfd(stream), entry->d_name, (info.st_mode & 07777) | S_IRWXU, 0);
        const int child = openat(dirfd(stream), entry->d_name, kOpenFolder);
        ok = child >= 0 && TreeRemoveContents(child) && unlinkat(dirfd(stream), entry->d_name, AT_REMOVEDIR) == 0;
    }
    closedir(stream);
    return ok;
}

std::string TreeJoin(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

void Tree_ListFiles(const char* folder, std::vector<std::string>* paths)
{
    std::vector<std::string> names;
    Folder_List(folder, &names);
    for (const std::string& name : names) {
        const std::string path = TreeJoin(folder, name);
        FileStat stat;
        if (!FileStat_GetLink(path.c_str(), &stat))
            continue;
        if (stat.kind == FileKind::Folder)
            Tree_ListFiles(path.c_str(), paths);
        else if (FileStat_IsFile(path.c_str()))
            paths->push_back(path);
    }
}

bool Tree_Remove(const char* folder)
{
    return Tree_RemoveAt(AT_FDCWD, folder);
}

bool Tree_RemoveAt(int folder, const char* name)
{
    const int opened = openat(folder, name, kOpenFolder);
    if (opened < 0)
        return false;
    struct stat info;
    if (fstat(opened, &info) == 0 && TreeNeedsOwnerAccess(info.st_mode))
        fchmod(opened, (info.st_mode & 07777) | S_IRWXU);
    return TreeRemoveContents(opened) && unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

}  // namespace host
