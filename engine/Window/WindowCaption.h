// The game window's caption.
#pragma once

// Stores a copy (null becomes empty) and shows it in the window's title bar.
void Window_SetCaption(const char* text);
// The caption (UTF-8); empty until one is set.
const char* Window_GetCaption();
