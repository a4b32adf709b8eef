// Unpacking a zip archive into the save area.
#pragma once

#include <cstdint>

// Unpacks the archive at path (a game file name: the save area's file, else
// the program's) under destination, written through the save-area writer,
// each entry streamed whole or not at all. Entry names that are empty, absolute, climb out of the destination or end
// in "." (a folder, not a file), entries larger than 256 MB and entries past
// 1 GB in total are refused and logged. Slot i of names (maxNames slots of
// nameSize bytes) gets "destination/name" of entry i, or "" when the entry is
// refused. An entry whose data does not match its recorded size or CRC stops
// the unpacking: the result is then 0. Returns the number of entries, those
// refused or not written included; 0 when the archive cannot be opened.
int32_t Command_Unzip(const char* path, const char* destination, int32_t maxNames, int32_t nameSize, char* names);
