// The file family of builtins: text and binary files, the file system, file
// names, command-line parameters and environment variables, INI files, HTTP,
// JSON, archives and CSV files.
#pragma once

// Empties the text and binary file slots and registers the family.
void File_Init();
