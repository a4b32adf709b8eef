/*
 * Matches names against shell wildcards through fnmatch; without flags, * also matches slashes.
 */
#include "host/fs/Pattern.h"

#include <fnmatch.h>

namespace host {

bool Pattern_Matches(const char* pattern, const char* name)
{
    return fnmatch(pattern, name, 0) == 0;
}

}  // namespace host
