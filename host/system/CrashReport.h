// The crash report file, written from inside a signal handler: only
// async-signal-safe calls, fixed buffers, no allocation.
#pragma once

#include <cstddef>

namespace host {

// Makes the folder (one level) unless it is there already.
void CrashReport_MakeFolder(const char* path);
// Creates or empties the file; its descriptor, or -1 with the system's error
// number in error.
int CrashReport_Create(const char* path, int* error);
void CrashReport_Close(int descriptor);
// A fresh random UUID in its text form; false when none can be read.
bool CrashReport_NewUuid(char* text, size_t size);
// The native stack of the calling thread, a frame a line.
void CrashReport_WriteBacktrace(int descriptor);
// The process's memory map: its modules and regions, never their contents.
void CrashReport_WriteMemoryMap(int descriptor);

}  // namespace host
