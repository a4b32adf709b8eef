// Showing a runtime error: the record behind error_last and error_occurred,
// the console line, the "Code Error" dialog, and the end of the game on a
// fatal error.
#pragma once

// True when script code asked to break into a native debugger on an error.
bool Debug_BreakOnError();
// debug_event "BreakOnError".
void Debug_SetBreakOnError(bool enabled);

// Records and shows an error; a fatal one ends the game.
void Error_Show(const char* text, bool fatal);
// Shows the dialog for an error; true when the user chose Abort.
bool Error_ShowDialog(const char* text, bool canContinue);
// Runs the "Code Error" dialog on laid-out text: 1 Abort, 0 Ignore.
int ErrorDialog_Show(const char* layout, bool canContinue);
// The dialog's text: a line of underscores, then the text with each tab as
// 7 spaces and "\r\n" line ends, cut to twice the text's length + 255 bytes.
// The caller frees it with MemoryManager_Free.
char* ErrorDialog_Layout(const char* text);
