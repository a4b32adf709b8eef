// The main thread's message pump and the frame timing settings it shares
// with the precise sleep.
#pragma once

#include <cstdint>

// Milliseconds before the end of a precise sleep that are spent pumping
// messages instead of sleeping.
extern int32_t g_SleepMargin;

// Drains the window's message queue (main thread only).
void ProcessMessages();
