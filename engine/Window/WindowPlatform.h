// What the platform services ask of the game window: the display's density,
// the keyboard focus, the client size and the clipboard.
#pragma once

#include <cstdint>

float Display_GetDPIX();
float Display_GetDPIY();
// The window's client size as the window code keeps it.
double Display_GetBrowserWidth();
double Display_GetBrowserHeight();
// True when the game window has the keyboard focus.
bool Window_HasFocus();

// A new text (the memory manager's): the clipboard's text, empty when it holds none.
char* Clipboard_GetText();
bool Clipboard_HasText();
// An empty text empties the clipboard.
void Clipboard_SetText(const char* text);
