/*
 * Adapts path resolution and the file sandbox's lists to the true or false results of the runner
 * interface table. Reading and writing have separate global lists, so an entry made in one does
 * not appear in the other.
 */
#include "Files/Extension/RunnerInterface_Adapters.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/IO/Files/LoadSave.h"

namespace {

// Adds the directory only when no listed one covers it already, so repeated calls do not make the
// list grow.
bool RunnerInterfaceFiles_AllowDirectory(FileSandboxList* list, const char* path)
{
    if (FileSandbox_IsUnderListedDir(list, path))
        return true;
    FileSandbox_AddPath(list, path, true);
    return true;
}

// Asks whether the path itself is listed, and marks a new entry as a file by passing false.
bool RunnerInterfaceFiles_AllowFile(FileSandboxList* list, const char* path)
{
    if (FileSandbox_IsPathListed(list, path))
        return true;
    FileSandbox_AddPath(list, path, false);
    return true;
}

}  // namespace

bool RunnerInterface_ResolveReadPath(char* out, int size, const char* path)
{
    // The resolver reports success as 0, which becomes true here.
    return LoadSave_ResolveReadPath(out, size, path) == 0;
}

bool RunnerInterface_ResolveWritePath(char* out, int size, const char* path)
{
    return LoadSave_ResolveWritePath(out, size, path) == 0;
}

bool RunnerInterface_AllowReadDirectory(const char* path)
{
    return RunnerInterfaceFiles_AllowDirectory(&g_FileSandboxRead, path);
}

bool RunnerInterface_AllowReadFile(const char* path)
{
    return RunnerInterfaceFiles_AllowFile(&g_FileSandboxRead, path);
}

bool RunnerInterface_AllowWriteDirectory(const char* path)
{
    return RunnerInterfaceFiles_AllowDirectory(&g_FileSandboxWrite, path);
}

bool RunnerInterface_AllowWriteFile(const char* path)
{
    return RunnerInterfaceFiles_AllowFile(&g_FileSandboxWrite, path);
}

bool RunnerInterface_IsUnderReadDirectory(const char* path)
{
    return FileSandbox_IsUnderListedDir(&g_FileSandboxRead, path);
}

bool RunnerInterface_IsWritePathListed(const char* path)
{
    return FileSandbox_IsPathListed(&g_FileSandboxWrite, path);
}

bool RunnerInterface_AddReadPath(const char* path, bool directory)
{
    // Adds without first asking whether the list covers the path, unlike the Allow functions. The
    // result is true whatever the list did with it.
    FileSandbox_AddPath(&g_FileSandboxRead, path, directory);
    return true;
}
