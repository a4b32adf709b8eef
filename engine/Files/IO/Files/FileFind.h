// The file search by script mask: one at a time for the whole runner. The
// save area's matches come first, then those of the game's own files not
// already found.
#pragma once

#include <cstdint>

// Starts a new search for the entries whose names match the mask's last part
// and whose attribute bits (Files/IO/Files/FileInfo.h) are wanted: folders
// only when asked for, other entries when they have one of the other bits
// asked for or none is asked for. The first name, or "" when none matched.
const char* FileFind_First(const char* mask, int32_t attributes);
// The next name, or "" at the end or without a search.
const char* FileFind_Next();
void FileFind_Close();
