// The temporary folder of the file functions.
#pragma once

// $TMPDIR when set, else /tmp; with a trailing separator.
extern char* g_TempDirectory;

void TempDir_Init();
