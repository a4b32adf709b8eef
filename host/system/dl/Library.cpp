/*
 * Wraps dlopen and its relatives, turning a failed open into a code and a text.
 */
#include "host/system/Library.h"

#include <dlfcn.h>

#include <cerrno>

namespace host {

void* Library_Open(const char* path, LibraryError* error)
{
    // Cleared so that a code left by an earlier call is not reported for this one.
    errno = 0;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        error->code = errno;
        const char* text = dlerror();
        error->text = text ? text : "";
    }
    return library;
}

void* Library_Symbol(void* library, const char* name)
{
    return dlsym(library, name);
}

void Library_Close(void* library)
{
    dlclose(library);
}

}  // namespace host
