/*
 * Holds one heap copy of the temporary folder's path, replaced on each init; readers get their own
 * duplicate.
 */
#include "Files/Support/Support_TempDir.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

char* g_TempDirectory = nullptr;

void TempDir_Init()
{
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so back() below has a character to read.
    std::string directory = tmp && *tmp ? tmp : "/tmp";
    if (directory.back() != '/')
        directory += '/';
    MemoryManager_Free(g_TempDirectory);
    g_TempDirectory = String_Duplicate(directory.c_str());
}

char* TempDirectory_Get()
{
    return String_Duplicate(g_TempDirectory ? g_TempDirectory : "");
}
