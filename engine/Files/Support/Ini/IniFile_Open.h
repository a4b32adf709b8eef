// The one INI file the ini builtins have open: changed in memory and written
// back when it is closed or replaced.
#pragma once

class IniFile;

// Each closes the open INI first as IniFile_CloseOpen does.
// An INI from the text; it has no name and is never written to disk.
void IniFile_OpenFromString(const char* text);
// The named file of the save area or the game's own; a missing file gives an
// empty INI, made when something is written. A file that is there but cannot
// be read is reported and gives an empty INI that is never written.
void IniFile_Open(const char* name);
// Writes the open INI when it changed, frees it and returns its text (the
// caller frees it); null when none is open.
char* IniFile_CloseOpen();
// The open INI, or null.
IniFile* IniFile_Opened();
