// Finding and loading the library of a file: the resolved path (a relative
// one taken in the game's folder), the same with ".so" for ".dll", then the
// usual library names in its folder. Only
// regular files inside the program's folder or the game's folder load: files
// the game wrote (the save area) and the system's library search are never
// used.
#pragma once

#include <string>

// The path a file name is defined by: the game's own file when it has one,
// else the name as given.
std::string DLL_ResolvePath(const char* file);
// The loaded library, or null after the message on the output console.
void* DLL_LoadLibrary(const char* resolvedPath);
