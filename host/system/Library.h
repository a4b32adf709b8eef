// Shared objects loaded at run time: extension libraries and their exports.
#pragma once

#include <string>

namespace host {

// Why a library did not load: the system's error number (0 when it gave
// none) and its text.
struct LibraryError {
    int code = 0;
    std::string text;
};

// Loads the library at a path, or by a name the system's loader searches for,
// with every symbol bound at once and none made visible to later libraries;
// null (with the error, when asked for) on failure.
void* Library_Open(const char* path, LibraryError* error);
// The address of an exported symbol, or null.
void* Library_Symbol(void* library, const char* name);
void Library_Close(void* library);

}  // namespace host
