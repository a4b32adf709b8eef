// Every file name a game hands to the runner goes through one of two
// resolvers before a file is touched. Writes go into the game's save area;
// reads of the game's own files go to the program directory. Other paths are
// refused unless the sandbox is off or the path is on an allowed list
// (Files/IO/Files/FileSandbox.h). A refused path resolves to the empty string, on
// which every open fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {
struct FileStat;
}

// The path to read from. -1 with an empty dst for a null name, else 0; an
// empty dst with 0 means the read is refused. A path that does not fit in
// capacity bytes is refused.
int LoadSave_ResolveReadPath(char* dst, int capacity, const char* name);
// The path to write to. -1 with an empty dst for a null or empty name, else
// 0; an empty dst with 0 means the write is refused (logged).
int LoadSave_ResolveWritePath(char* dst, int capacity, const char* name);
// The write path of a name for a read from the save area: the same path,
// nothing logged (a read that finds nothing there looks elsewhere).
int LoadSave_ResolveSavePath(char* dst, int capacity, const char* name);

// Where the file functions below reach a resolved path. While the sandbox is
// on, a path in the save area is taken below the save area (folder) by the
// rest of it (path), and links are followed only while they lead to a place
// inside the save area. Any other path is taken as it is (folder null).
struct LoadSavePlace {
    const char* folder;
    const char* path;
};
LoadSavePlace LoadSave_PlaceOf(const char* path);

// The largest file LoadSave_ReadWholeFile reads: its size is an int32.
constexpr uint64_t LOADSAVE_MAX_WHOLE_FILE = INT32_MAX - 1;

// Resolved paths.
// What is at a resolved path and, when canRead is given, whether this
// process may read it; false (kind Missing) when nothing is there. In the
// save area the save area's rules for links apply: a path that leads out of
// it is a missing one, whatever is at its end, and nothing swapped in while
// it is asked is followed. A game that has no descriptor free still finds
// its files.
bool LoadSave_StatAt(const char* path, host::FileStat* out, bool* canRead);
// Something other than a folder that this process may read is there.
bool LoadSave_FileExists(const char* path);
// A folder is there.
bool LoadSave_FolderAt(const char* path);
// The whole file and a NUL after it in a new block (the caller frees it), or
// null when it is not a regular file of at most LOADSAVE_MAX_WHOLE_FILE bytes
// that can be read whole.
uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size);
// Writes the whole file; the old file stays as it was unless every byte was
// written: false then.
bool LoadSave_WriteWholeFile(const char* path, const void* bytes, int32_t length);
FILE* LoadSave_OpenFile(const char* path, const char* mode);
// A file at the new path is never replaced.
bool LoadSave_RenameFile(const char* from, const char* to);
// True when the folder is there afterwards; missing parents are made first.
bool LoadSave_CreateFolder(const char* path);
// Removes the folder with everything in it.
bool LoadSave_RemoveFolder(const char* path);

// Script-level names, resolved first. The save-area questions report a name
// that neither the save area nor the reads allow, as a write would.
bool LoadSave_FileExistsInBundle(const char* name);
bool LoadSave_SaveFileExists(const char* name);
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size);
// The file of the save area, else of the program's files, read whole; null
// when neither has it.
uint8_t* LoadSave_ReadSaveOrBundleFile(const char* name, int32_t* size);
// The size of the file LoadSave_ReadSaveOrBundleFile reads, whatever its
// size; -1 when neither place has it.
int64_t LoadSave_SaveOrBundleFileSize(const char* name);
// Whether something other than a folder is at the save-area path (or the
// read path) of the name, also when it cannot be opened: a file there that
// cannot be read is not a missing one.
bool LoadSave_SaveFilePresent(const char* name);
bool LoadSave_BundleFilePresent(const char* name);
// The file of the save area, else of the program's files, open for reading;
// null when neither has it.
FILE* LoadSave_OpenSaveOrBundleFile(const char* name);
// Writes the whole file, making its folder first. The old file stays as it
// was unless every byte was written: false then.
bool LoadSave_WriteFile(const char* name, const void* bytes, int32_t length);
// "ERROR!!! :: Failed to save file: <path>" on the console for a save that
// failed. An empty path, one the sandbox refused, was reported when it was
// resolved and is not reported again.
void LoadSave_ReportFailedSave(const char* path);
// The same for a name, with the path it resolves to for writing; an empty
// name is reported as one.
void LoadSave_ReportFailedSaveOf(const char* name);
bool LoadSave_DeleteFile(const char* name);
// The write path when the save area has the file, else the read path when
// the game has it; false (dst empty) when neither has it.
bool LoadSave_ResolveExisting(char* dst, int capacity, const char* name);
// Renames a file of the save area; a file at the new name is never replaced.
bool LoadSave_RenameSaveFile(const char* oldName, const char* newName);
// Copies the save area's or the game's file into the save area; the copy
// replaces the target only once it is complete. False after the message
// when either file cannot be opened, and when the copy failed.
bool LoadSave_CopyFile(const char* sourceName, const char* targetName);
// The attribute bits (Files/IO/Files/FileInfo.h) of the save area's path,
// else of the game's; -1 when neither is there.
int32_t LoadSave_Attributes(const char* name);
// A folder in the save area, or else in the game's own files.
bool LoadSave_FolderExists(const char* name);
// Makes the folder in the save area with its missing parents.
bool LoadSave_CreateSaveFolder(const char* name);
// Removes the save area's folder with everything in it.
void LoadSave_RemoveSaveFolder(const char* name);

// Makes the folder of a path with all its missing parents.
void File_CreateParentDirectory(const char* path);
