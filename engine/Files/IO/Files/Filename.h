// Splitting and changing file names. Both "\" and "/" separate folders; the
// strings returned are new (the memory manager's) and belong to the caller.
#pragma once

// The drive letter and colon that start the path, as in "C:\x", else "".
char* Filename_Drive(const char* path);
// The extension from the last "." with the dot.
char* Filename_Ext(const char* path);
// The name after the last "\" or "/".
char* Filename_Name(const char* path);
// The folder with its separator. A bare name is looked for in the save area,
// then among the game's own files, and gives "" when it is in neither.
char* Filename_Path(const char* path);
// The folder without its separator (the root keeps it); bare names as Filename_Path.
char* Filename_Dir(const char* path);
// The path with its extension replaced; a dot is added when the new one has none.
char* Filename_ChangeExt(const char* path, const char* extension);
