// The spine of the process: early initialisation, start-up, the main loop,
// the end of the game, shutdown and the restart loop.
#pragma once

// Runs the whole program on a UTF-8 command line; returns the exit code.
int WinMain(const char* commandLine);
// Starts loading the graphics driver at once when the window can only be
// offscreen, before anything is read; WinMain starts it otherwise.
void Runner_PrepareOffscreenDriver();

bool Runner_EarlyInit();
void Runner_StartUp();
void Runner_FinishFrames();
void Runner_Shutdown();
void Runner_PrepareRestart();
void Run_ResetGlobals();
// The runner's default values at start: run, pause and quit flags.
void Run_InitGlobals();
