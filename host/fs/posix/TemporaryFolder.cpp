/*
 * Yields TMPDIR, or /tmp when that is unset or empty, ending in a slash.
 */
#include "host/fs/TemporaryFolder.h"

#include <cstdlib>

namespace host {

std::string TemporaryFolder()
{
    const char* tmp = getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace host
