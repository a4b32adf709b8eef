// The text files scripts open by handle: 31 slots (handle 0 is never given),
// each closed, open for reading or open for writing.
#pragma once

struct FileStream;

// Each opener gives the handle, or -1 after its message.
// The save area's copy of the name, else the game's own file.
int FileText_OpenRead(const char* name);
// A new file in the save area.
int FileText_OpenWrite(const char* name);
// Appending to one of the game's own files appends to a copy in the save area.
int FileText_OpenAppend(const char* name);
// A reading file over a copy of the text.
int FileText_OpenString(const char* text);
// Reports a handle outside the slots; a closed slot is left alone.
void FileText_Close(int handle);
// The stream of a handle open for reading (or writing); null after the message.
FileStream* FileText_ReadingStream(int handle);
FileStream* FileText_WritingStream(int handle);
// The game's end: closes (and saves) every text file still open.
void FileText_CloseAll();
// Drops every slot unsaved: streams left open by an earlier game.
void FileText_ResetSlots();
