// The system clipboard as UTF-8 text. A window on a display uses the
// display's clipboard; an offscreen window (or none) a store of this process.
#pragma once

#include <string>

namespace host {

class Window;

// The clipboard's text; empty when it holds none or cannot be read.
std::string Clipboard_GetText(const Window* window);
bool Clipboard_HasText(const Window* window);
// Replaces the clipboard's contents; an empty text leaves it empty.
void Clipboard_SetText(const Window* window, const std::string& text);

}  // namespace host
