// The message queue of the process, as the main thread's Win32 queue: posted
// messages wait here until PeekMessage takes them; sent messages call the
// window's procedure at once.
#pragma once

#include <cstdint>

#include "host/window/Messages.h"

namespace host {

// Queues a message; a null window makes it a message of the queue itself
// (WM_QUIT). Safe from any thread.
void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Takes the next message, first moving pending device input of every window
// into the queue when the queue is empty. Main thread only.
bool PeekMessage(Message* out);
// The characters of a key message: Backspace, Tab, Enter, Escape and
// Ctrl with a letter give WM_CHAR, Alt with Enter WM_SYSCHAR (printable
// text arrives from the backends as WM_CHAR of its own). True when one was queued.
bool TranslateMessage(const Message& message);
// Hands a message to its window's procedure; 0 for a message without a live window.
intptr_t DispatchMessage(const Message& message);
intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The default handling of the messages the procedure passes on.
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Drops every queued message of a window (it is going away); its WM_QUIT stays,
// without the window.
void MessageQueue_DropWindow(const Window* window);
// Drops every queued message.
void MessageQueue_Clear();

}  // namespace host
