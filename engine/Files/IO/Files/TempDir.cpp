/*
 * Keeps one owned copy of the host's temporary folder path and hands out duplicates, of an empty
 * text while none is set.
 */
#include "Files/IO/Files/TempDir.h"

#include "Files/Code/Value/RValue.h"
#include "Platform/MemoryManager.h"
#include "host/fs/TemporaryFolder.h"

char* g_TempDirectory = nullptr;

void TempDir_Init()
{
    MemoryManager_Free(g_TempDirectory);
    g_TempDirectory = String_Duplicate(host::TemporaryFolder().c_str());
}

char* TempDirectory_Get()
{
    return String_Duplicate(g_TempDirectory ? g_TempDirectory : "");
}
