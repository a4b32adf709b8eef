// Clock, sleep and small helpers of the runtime.
#pragma once

#include <cstdint>

void Timing_Init();
int64_t Timing_Microseconds();
// The clock's start, kept for seeding the random generator.
int64_t Timing_StartTime();

// Milliseconds before the end of a precise sleep that are spent pumping
// messages instead of sleeping.
extern int32_t g_SleepMargin;

// Sleeps up to 3 s. Precise sleeps wake early by the sleep margin and spend
// the rest pumping messages.
void Timing_Sleep(int64_t microseconds, bool precise);
// What a precise sleep runs while it polls the clock: the window's message
// pump once there is a window; nothing before.
void Timing_SetMessagePump(void (*pump)());

// The part of the path before its last separator (with it when asked), as a
// new block the caller frees; empty when there is none.
char* Path_GetDirectory(const char* path, bool keepSeparator);

uint32_t NextPowerOfTwo(uint32_t n);

// One byte per UTF-16 unit, its low 8 bits; a new block the caller frees.
char* String_WideToNarrow(const char16_t* text);

bool Stub_ReturnFalse();
