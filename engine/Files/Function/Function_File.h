// The file family of builtins: text and binary files, the file system,
// file names, command-line parameters and environment variables.
#pragma once

#include <cstdint>

// Empties the text and binary file slots and registers the family.
void File_Init();

// The command-line parameters for the extension interface: the count, and a
// new copy of one (null outside the range).
int32_t Parameter_Count();
char* Parameter_Get(int32_t index);
