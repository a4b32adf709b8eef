/*
 * Runs one library export that takes a single text: the path is resolved, the library loaded and
 * the export looked up; a failed load or lookup gives -1, a completed call 0.
 */
#include <cstdio>
#include <string>

#include "Files/Support/Win32/DLL_Function.h"
#include "Files/Support/Win32/DLL_Library.h"
#include "host/system/Library.h"

namespace {

using TextEntry = void (*)(const char* argument);

}  // namespace

int32_t DLL_LoadAndCall(const char* file, const char* exportName, const char* argument)
{
    const std::string path = DLL_ResolvePath(file);
    void* library = DLL_LoadLibrary(path.c_str());
    if (!library)
        return -1;
    void* entry = host::Library_Symbol(library, exportName);
    if (!entry) {
        char decorated[1100];
        // The stdcall form counts 4 bytes of arguments, so "Run" is tried as "_Run@4".
        snprintf(decorated, sizeof(decorated), "_%s@%d", exportName, 4);
        entry = host::Library_Symbol(library, decorated);
    }
    if (!entry)
        return -1;
    reinterpret_cast<TextEntry>(entry)(argument);
    return 0;
}
