/*
 * Closes the library of a path at its first loaded record and clears the module of each matching
 * one, which makes DLL_Call skip them.
 */
#include <cstring>

#include "Files/Support/Win32/DLL_Table.h"
#include "host/system/Library.h"

void DLL_Free(const char* path)
{
    bool freed = false;
    for (int32_t id = 0; id < g_DLLFunctions.defined; ++id) {
        DLL_RFunction* function = g_DLLFunctions.records.data[id];
        if (!function->module || strcmp(function->path, path) != 0)
            continue;
        if (!freed)
            host::Library_Close(function->module);
        freed = true;
        function->module = nullptr;
    }
}
