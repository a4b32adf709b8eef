// Splitting file names. Both "\" and "/" separate folders; the strings
// returned are new (the memory manager's) and belong to the caller.
#pragma once

// The drive (always empty here).
char* Filename_Drive(const char* path);
// The extension from the last "." with the dot.
char* Filename_Ext(const char* path);
// The name after the last "\" or "/".
char* Filename_Name(const char* path);
