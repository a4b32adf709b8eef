// The temporary folder of the file functions.
#pragma once

// $TMPDIR when set, else /tmp; with a trailing separator.
extern char* g_TempDirectory;

void TempDir_Init();
// A new copy of the temporary folder (the memory manager's; the caller frees it).
char* TempDirectory_Get();
