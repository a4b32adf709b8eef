// Services of the runner that the error report and the consoles call while
// the subsystems that own them are still plain stand-ins.
#pragma once

#include <cstdint>

// Clears the keyboard, mouse and pad state.
void IO_Clear();
// Posts WM_QUIT to the game window.
void Win32_PostQuit();
// The name of an object, "<undefined>" for no object.
const char* Object_GetName(int32_t objectIndex);
// The game window's caption (UTF-8).
const char* Window_GetCaption();
// True under "-headless": no main loop and no dialogs.
bool Runner_IsHeadless();
// True when errors are shown in the error dialog.
bool Runner_ShowErrors();
// True when script code asked to break into a native debugger on an error.
bool Debug_BreakOnError();
// debug_event "BreakOnError".
void Debug_SetBreakOnError(bool enabled);
// Hands an error to a connected remote debugger; false when none is connected.
bool RemoteDebugger_ShowError(const char* text);
