/*
 * Keeps linked lists of allowed paths and tests a path against them. New entries go in at the head
 * and are not removed here, so a reader can walk a list without a lock while another thread adds
 * to it.
 */
#include "Files/IO/Files/FileSandbox.h"

#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Platform/MemoryManager.h"

FileSandboxList g_FileSandboxRead;
FileSandboxList g_FileSandboxWrite;

bool Path_IsUnder(const char* path, const char* directory, const char** rest)
{
    // An empty directory must be refused before trimming, as "/" also trims to length 0 and would
    // look the same.
    if (!*directory)
        return false;
    size_t length = strlen(directory);
    // A trailing separator is the boundary itself ("/" keeps none).
    while (length > 0 && directory[length - 1] == '/')
        --length;
    if (strncmp(path, directory, length) != 0)
        return false;
    const char* after = path + length;
    if (*after != '\0' && *after != '/')
        return false;
    // For the root, the path itself must begin with "/", so a relative path is not under it.
    if (length == 0 && *after != '/')
        return false;
    if (rest)
        *rest = *after == '/' ? after + 1 : after;
    return true;
}

const char* FileSandbox_AddPath(FileSandboxList* list, const char* path, bool isDirectory)
{
    auto* entry = static_cast<FileSandboxEntry*>(LX_ALLOC(sizeof(FileSandboxEntry), true));
    entry->path = String_Duplicate(path ? path : "");
    entry->isDirectory = isDirectory ? 1 : 0;
    entry->next = list->head.load(std::memory_order_relaxed);
    // The entry is filled in before this release store, which pairs with the readers' acquire
    // load, so a reader that sees the entry also sees its fields.
    list->head.store(entry, std::memory_order_release);
    return entry->path;
}

bool FileSandbox_IsUnderListedDir(const FileSandboxList* list, const char* path)
{
    for (const FileSandboxEntry* entry = list->head.load(std::memory_order_acquire); entry; entry = entry->next) {
        if (entry->isDirectory && Path_IsUnder(path, entry->path, nullptr))
            return true;
    }
    return false;
}

bool FileSandbox_IsPathListed(const FileSandboxList* list, const char* path)
{
    for (const FileSandboxEntry* entry = list->head.load(std::memory_order_acquire); entry; entry = entry->next) {
        if (entry->isDirectory ? Path_IsUnder(path, entry->path, nullptr) : strcmp(path, entry->path) == 0)
            return true;
    }
    return false;
}
