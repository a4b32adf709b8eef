// Asking the user for a game file when none was named.
#pragma once

// New string: the file the user chose to run as the game; null when cancelled.
char* File_OpenGameDialog();
