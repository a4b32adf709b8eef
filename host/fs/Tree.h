// A folder with everything below it.
#pragma once

#include <string>
#include <vector>

namespace host {

// The paths of the plain files (links to them included) anywhere below the
// folder. Links to folders are not entered; folders that cannot be read are
// skipped.
void Tree_ListFiles(const char* folder, std::vector<std::string>* paths);
// Removes the folder with everything in it; true when the folder itself is
// gone. Links inside are removed, never followed; folders inside that the
// owner may not write are made writable first so that they can be emptied.
// Stops at the first entry that cannot be removed.
bool Tree_Remove(const char* folder);

}  // namespace host
