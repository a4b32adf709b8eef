// The extension packages of the game data, indexed by package index (an
// empty slot is null), and the lookups other parts make in them.
#pragma once

#include <cstdint>

#include "Files/Extension/Extension_Class.h"

struct ExtensionPackageTable {
    CExtensionPackage** packages = nullptr;
    int32_t count = 0;
};
extern ExtensionPackageTable g_ExtensionPackages;

// The package at an index, or null (out of range or an empty slot).
CExtensionPackage* Extension_GetPackage(int32_t index);
// The first package of exactly that name, or -1.
int32_t Extension_FindPackage(const char* name);
// The id of the first function of that name in the first package that has
// one with an id of 0 or more; else the last negative id found, or -1.
int32_t Extension_FindFunctionId(const char* name);
// The first function of that name in the package, file by file, or null.
CExtensionFunction* Extension_FindPackageFunction(const CExtensionPackage* package, const char* name);
// Deletes every package and the function index.
void Extension_Free();
