#include "host/fs/Tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Gives the folder open at the descriptor its owner's access, when it lacks
// it, through that descriptor: what the name leads to meanwhile never changes.
// A descriptor opened only for its place (O_PATH) takes the mode through the
// process's own link to it.
void TreeOpenUp(int folder, bool pathOnly)
{
    struct stat info;
    if (fstat(folder, &info) != 0 || !TreeNeedsOwnerAccess(info.st_mode))
        return;
    const mode_t mode = (info.st_mode & 07777) | S_IRWXU;
    if (!pathOnly) {
        fchmod(folder, mode);
        return;
    }
    char self[64];
    snprintf(self, sizeof(self), "/proc/self/fd/%d", folder);
    chmod(self, mode);
}

// Opens the folder named in the parent, never through a link, opened up for
// the removal of its entries; -1 when it is no folder or cannot be opened.
int TreeOpenFolder(int parent, const char* name)
{
    const int folder = openat(parent, name, kOpenFolder);
    if (folder >= 0) {
        TreeOpenUp(folder, false);
        return folder;
    }
    if (errno != EACCES)
        return -1;
    // The owner may not read it: it is opened up first, then read.
    const int place = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (place < 0)
        return -1;
    TreeOpenUp(place, true);
    const int opened = openat(place, ".", kOpenFolder);
    close(place);
    return opened;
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
        const int child = TreeOpenFolder(dirfd(stream), entry->d_name);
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
    const int opened = TreeOpenFolder(folder, name);
    if (opened < 0)
        return false;
    return TreeRemoveContents(opened) && unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

}  // namespace host
