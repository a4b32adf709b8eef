// Folders at plain paths: making, removing and testing them, and the
// process's working folder. Paths are UTF-8 and use "/".
#pragma once

// True when the directory exists afterwards; missing parents are made first.
// One trailing "/" is removed from the path itself.
bool Directory_CreateRecursive(char* path);
bool Directory_CreateOne(const char* path);
// Deletes the directory with everything in it; nothing for null.
void Directory_Delete(const char* path);
// True when the directory itself was removed. Links inside are removed,
// never followed.
bool Directory_DeleteTree(const char* path);
bool Directory_Exists(const char* path);

// New string (the memory manager's, the caller frees it): the process's
// working directory; empty when it cannot be read.
char* CurrentDirectory_Get();
