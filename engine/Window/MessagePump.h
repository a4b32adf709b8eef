// The main thread's message pump.
#pragma once

// Drains the window's message queue (main thread only).
void ProcessMessages();
