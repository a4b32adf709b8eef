// The live windows of the process (internal to host/window).
#pragma once

namespace host {

class Window;

void WindowList_Add(Window* window);
void WindowList_Remove(const Window* window);
bool WindowList_Contains(const Window* window);
// Moves pending device input of every live window into the message queue.
void WindowList_PumpEvents();

}  // namespace host
