// Paths of the process: the executable's directory and absolute forms.
#pragma once

#include <string>

namespace host {

// The executable's directory followed by name; empty when the executable's
// path cannot be read.
std::string ExecutableDirectoryFile(const char* name);
// The absolute form of a path (links are not resolved); empty on failure.
std::string AbsolutePath(const char* path);
// The absolute form with "." and ".." folded, links not followed; empty on failure.
std::string NormalAbsolutePath(const char* path);
// The absolute form with every link followed; empty (the system's error
// number in error) when the path or a folder on it is missing.
std::string RealPath(const char* path, int* error);

}  // namespace host
