/*
 * Does file work on paths that must stay below a given folder. Beneath_Walk first turns the path
 * into an open folder and a last name, and the system call or shared helper then works on that
 * pair. The BeneathName closes the folder on return. An empty name means the walk ended at the
 * open folder itself.
 */
#include "host/fs/Beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/fs/Tree.h"
#include "host/fs/posix/At.h"
#include "host/fs/posix/BeneathWalk.h"

namespace host {

namespace {

// The last name is opened by itself: a link put there since the walk fails.
FILE* BeneathOpenStream(const char* folder, const char* path, int flags, const char* mode)
{
    BeneathName at;
    if (flags < 0 || !Beneath_Walk(folder, path, BeneathWalk::ToTarget, &at))
        return nullptr;
    // A path such as "a/.." leaves the name empty; "." then opens the folder, which is no regular
    // file, so the result is null.
    const char* name = at.name.empty() ? "." : at.name.c_str();
    return File_OpenRegularAt(at.folder, name, flags | O_NOFOLLOW, mode);
}

// The name of a path below the folder, or the path as it is without a folder.
bool BeneathLocate(const char* folder, const char* path, BeneathName* out)
{
    if (folder)
        return Beneath_Walk(folder, path, BeneathWalk::ToName, out);
    // AT_FDCWD is negative, so the destructor of BeneathName does not close it.
    out->folder = AT_FDCWD;
    out->name = path;
    return true;
}

}  // namespace

FILE* Beneath_OpenForReading(const char* folder, const char* path)
{
    return BeneathOpenStream(folder, path, O_RDONLY, "rb");
}

FILE* Beneath_Open(const char* folder, const char* path, const char* mode)
{
    return BeneathOpenStream(folder, path, File_ModeFlags(mode), mode);
}

bool Beneath_Remove(const char* folder, const char* path)
{
    BeneathName at;
    // Without AT_REMOVEDIR a folder is refused, and a link is removed itself.
    return Beneath_Walk(folder, path, BeneathWalk::ToName, &at) && !at.name.empty() &&
        unlinkat(at.folder, at.name.c_str(), 0) == 0;
}

bool Beneath_CreateFolders(const char* folder, const char* path)
{
    BeneathName at;
    if (!Beneath_Walk(folder, path, BeneathWalk::MakingFolders, &at))
        return false;
    // For "a/b/c" the walk has made a and b; only c is left to make here.
    if (at.name.empty() || mkdirat(at.folder, at.name.c_str(), 0777) == 0)
        return true;
    // The walk has followed links at the end, so one found now was put there since and does not
    // count as a folder.
    struct stat info;
    return errno == EEXIST && fstatat(at.folder, at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode);
}

bool Beneath_ListFolder(const char* folder, const char* path, std::vector<std::string>* names)
{
    BeneathName at;
    return Beneath_Walk(folder, path, BeneathWalk::ToTarget, &at) &&
        Folder_ListAt(at.folder, at.name.empty() ? "." : at.name.c_str(), names);
}

bool Beneath_RemoveTree(const char* folder, const char* path)
{
    BeneathName at;
    if (!Beneath_Walk(folder, path, BeneathWalk::ToName, &at))
        return false;
    return at.name.empty() ? Tree_Remove(folder) : Tree_RemoveAt(at.folder, at.name.c_str());
}

bool Beneath_RenameNoReplace(const char* fromFolder, const char* from, const char* toFolder, const char* to)
{
    BeneathName fromAt;
    BeneathName toAt;
    // Neither folder itself can be moved or replaced: an empty name fails.
    return BeneathLocate(fromFolder, from, &fromAt) && BeneathLocate(toFolder, to, &toAt) && !fromAt.name.empty() &&
        !toAt.name.empty() &&
        Path_RenameNoReplaceAt(fromAt.folder, fromAt.name.c_str(), toAt.folder, toAt.name.c_str());
}

}  // namespace host
