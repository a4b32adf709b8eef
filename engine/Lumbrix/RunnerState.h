// The process state of the runner: the run flag of the main loop, the exit
// code and the main thread.
#pragma once

#include <cstdint>

// 1 while the main loop runs; cleared by WM_QUIT, the end and abort codes and the end of the game.
extern uint8_t g_RunFlag;
// Set when WM_QUIT was taken from the message queue.
extern uint8_t g_QuitSeen;
// Set when the game asked to run another game file after shutdown.
extern uint8_t g_RestartFlag;
extern int32_t g_ExitCode;

// True on the thread that runs WinMain.
bool Runner_IsMainThread();
void Runner_RecordMainThread();
