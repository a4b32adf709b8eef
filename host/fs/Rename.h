// Giving a file or folder a new path in one step.
#pragma once

namespace host {

// Replaces whatever file is at the new path.
bool Path_Rename(const char* from, const char* to);
// Never replaces: false when anything (a link too) is at the new path.
bool Path_RenameNoReplace(const char* from, const char* to);

}  // namespace host
