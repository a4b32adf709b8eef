#include "host/fs/Rename.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "host/fs/FileStat.h"

namespace host {

bool Path_Rename(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

bool Path_RenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace rename: test first, then rename.
    FileStat existing;
    if (FileStat_GetLink(to, &existing))
        return false;
    return Path_Rename(from, to);
}

}  // namespace host
