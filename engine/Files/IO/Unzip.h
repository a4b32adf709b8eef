// Unpacking a zip archive into the save area.
#pragma once

#include <cstdint>

// Unpacks the archive at path (a game file name) under destination, written
// through the save-area writer. Entry names that are absolute or climb out
// of the destination, entries larger than 256 MB and entries past 1 GB in
// total are refused and logged. The first maxNames written paths are copied
// into names (maxNames slots of nameSize bytes). Returns the number of
// entries unpacked; 0 when the archive cannot be opened.
int32_t Command_Unzip(const char* path, const char* destination, int32_t maxNames, int32_t nameSize, char* names);
