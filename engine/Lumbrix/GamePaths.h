// The folders derived from the game file and the game's name.
#pragma once

// The game file's directory with a trailing separator ("/" for a bare name).
const char* GetProgramDirectory();
// The save area: the XDG folder and the game's name, with a trailing separator.
const char* GetSavePrePend();
// Forgets the cached save area (a restart names a new game).
void GetSavePrePend_Reset();
