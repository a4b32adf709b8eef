// The paths outside the game's own places that files may be read from or
// written to: those the user chose in a file dialog, and those the engine
// adds for its own work. Lists only grow during the run; they are appended
// to from one thread at a time and may be read from any thread.
#pragma once

#include <atomic>

struct FileSandboxEntry {
    FileSandboxEntry* next;
    char* path;
    int isDirectory;  // 1: the path and everything under it; 0: that file alone
};

struct FileSandboxList {
    std::atomic<FileSandboxEntry*> head{nullptr};
};

extern FileSandboxList g_FileSandboxRead;
extern FileSandboxList g_FileSandboxWrite;

// Puts a copy of the path at the front of the list; returns the copy.
const char* FileSandbox_AddPath(FileSandboxList* list, const char* path, bool isDirectory);
// True when the path is a directory entry or lies under one. Directories
// match whole path components: "/data" covers "/data/x", not "/database".
bool FileSandbox_IsUnderListedDir(const FileSandboxList* list, const char* path);
// True when the path is under a directory entry or equals a file entry
// (byte for byte: Linux names are case-sensitive).
bool FileSandbox_IsPathListed(const FileSandboxList* list, const char* path);

// True when the path is the directory or lies under it, on a component
// boundary; rest then points past the directory and one "/".
bool Path_IsUnder(const char* path, const char* directory, const char** rest);
