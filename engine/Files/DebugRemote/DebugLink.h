// What the files of the debug server share.
#pragma once

#include <cstdint>

// The server's accepting and reading, which answers what the IDE sent.
void DebugServer_PollServer();
// Set by the quit command: the server goes at the first poll without the IDE.
void DebugServer_RequestQuit();

// Pause, resume and step, and the wait while paused.
int32_t DebugPause_Wait();
void DebugPause_Step(int32_t kind);
void DebugPause_BringToFront();
void DebugPause_UpdateHover();
void DebugPause_ResetHover();

void DebugThread_Start();
void DebugThread_Stop();
