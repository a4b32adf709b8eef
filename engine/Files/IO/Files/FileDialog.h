// Asking the user for the game file to run.
#pragma once

// New string (the memory manager's): the file the user chose; null when cancelled.
char* File_OpenGameDialog();
