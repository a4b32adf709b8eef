/*
 * Renames paths either over whatever stands at the target or only when nothing is there. The
 * second form asks the kernel first and falls back to a test and a plain rename.
 */
#include "host/fs/Rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/fs/posix/At.h"

namespace host {

bool Path_Rename(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

bool Path_RenameNoReplace(const char* from, const char* to)
{
    return Path_RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

bool Path_RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return true;
    // Only EINVAL and ENOSYS lead to the fallback; EEXIST, for a taken target, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace rename: test first, then rename.
    struct stat existing;
    // The link itself is examined, so a dangling one counts as existing.
    if (fstatat(toFolder, to, &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return false;
    return renameat(fromFolder, from, toFolder, to) == 0;
}

}  // namespace host
