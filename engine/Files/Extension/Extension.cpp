/*
 * Keeps the global table that owns the loaded extension packages and answers lookups in it by
 * linear search. Names match by exact, case-sensitive comparison, and a null on either side
 * matches nothing. Slots may be null, so the lookups test each package before use, while the files
 * and functions inside a package are used without a test.
 */
#include "Files/Extension/Extension.h"

#include <cstring>

#include "Files/Extension/Extension_Start.h"
#include "Platform/MemoryManager.h"

ExtensionPackageTable g_ExtensionPackages;

CExtensionPackage* Extension_GetPackage(int32_t index)
{
    return index >= 0 && index < g_ExtensionPackages.count ? g_ExtensionPackages.packages[index] : nullptr;
}

int32_t Extension_FindPackage(const char* name)
{
    for (int32_t i = 0; i < g_ExtensionPackages.count; ++i) {
        const CExtensionPackage* package = g_ExtensionPackages.packages[i];
        if (package && package->name && name && strcmp(package->name, name) == 0)
            return i;
    }
    return -1;
}

CExtensionFunction* Extension_FindPackageFunction(const CExtensionPackage* package, const char* name)
{
    if (!name)
        return nullptr;
    for (int32_t f = 0; f < package->files.count; ++f) {
        const CExtensionFile* file = package->files.items[f];
        for (int32_t i = 0; i < file->functions.count; ++i) {
            CExtensionFunction* function = file->functions.items[i];
            if (function->name && strcmp(function->name, name) == 0)
                return function;
        }
    }
    return nullptr;
}

int32_t Extension_FindFunctionId(const char* name)
{
    int32_t found = -1;
    for (int32_t i = 0; i < g_ExtensionPackages.count; ++i) {
        const CExtensionPackage* package = g_ExtensionPackages.packages[i];
        const CExtensionFunction* function = package ? Extension_FindPackageFunction(package, name) : nullptr;
        if (!function)
            continue;
        // A negative id does not end the search: ids -5 then 7 in two packages give 7, while -5
        // then -2 give -2.
        if (function->id >= 0)
            return function->id;
        found = function->id;
    }
    return found;
}

void Extension_Free()
{
    for (int32_t i = 0; i < g_ExtensionPackages.count; ++i)
        delete g_ExtensionPackages.packages[i];
    MemoryManager_Free(g_ExtensionPackages.packages);
    // Pointer and count are reset together, so later lookups see an empty table and a second call
    // deletes no package twice.
    g_ExtensionPackages = ExtensionPackageTable{};
    Extension_FreeIndex();
}
