// The bodies of the file family, registered by File_Init.
#pragma once

#include "Files/Code/Builtin.h"

// Text files.
void F_FileTextOpenFromString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Looks in the save area first, then among the game's own files; -1 when the name is in neither.
void F_FileTextOpenRead(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Writes to the save area and creates the parent folder; -1 when no slot is free or the open
// fails.
void F_FileTextOpenWrite(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Keeps existing text, first copying one of the game's own files to the save area if needed.
void F_FileTextOpenAppend(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileTextClose(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Stops before the line end and leaves it unread, so a script calls F_FileTextReadln to move on to
// the next line.
void F_FileTextReadString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileTextReadReal(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The returned text includes the line feed that ended the line.
void F_FileTextReadln(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileTextEof(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileTextEoln(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileTextWriteString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileTextWriteReal(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileTextWriteln(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Closes every text slot; File_Init calls it before registering the names.
void FileText_ResetSlots();

// Binary files.
void F_FileBinOpen(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Empties an open file and leaves it open for writing under the same handle.
void F_FileBinRewrite(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileBinClose(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileBinPosition(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Leaves the read and write position where it was.
void F_FileBinSize(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileBinSeek(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileBinReadByte(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileBinWriteByte(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Files and directories.
void F_FileExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Deletes from the save area only, so a name found just among the game's own files gives 0.
void F_FileDelete(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Sets no result when the old name is not in the save area.
void F_FileRename(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Gives 0 on success and -1 on failure, unlike the neighbours that answer 1 or 0.
void F_FileCopy(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DirectoryExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DirectoryCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DirectoryDestroy(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Zero means either that none of the requested bits are set or that the file was not found.
void F_FileAttributes(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// The file search.
void F_FileFindFirst(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileFindNext(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FileFindClose(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// File names.
void F_FilenameName(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Keeps the final separator: "a/b.txt" gives "a/". A bare name is first looked up, and gives ""
// when it is found nowhere.
void F_FilenamePath(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Drops the final separator except at the root: "a/b.txt" gives "a".
void F_FilenameDir(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FilenameDrive(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_FilenameExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Replaces from the last dot: "a.txt" with ".png" gives "a.png". A name without a dot gets one
// when the extension lacks it, so "a" with "png" also gives "a.png".
void F_FilenameChangeExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// The command line and the environment.
void F_ParameterCount(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Gives "" for an index outside the range.
void F_ParameterString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_EnvironmentGetVariable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Archives.
void F_ZipUnzip(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
