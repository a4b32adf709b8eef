// What happens when the process crashes: the script call stack on standard
// output and, when asked for, a crash report file. A crash report is a text
// file with a native backtrace; it never holds process memory.
#pragma once

#include "host/system/CrashSignals.h"

struct CrashDumpSettings {
    bool enabled = false;  // "-minidump"
    bool large = false;  // "-fullminidump": the report adds the memory map
    const char* directory = nullptr;  // "-minidumpdir"; else the save area
};
extern CrashDumpSettings g_CrashDumpSettings;

// Installs Win32_ExceptionFilter for the crash signals, on its own stack.
void CrashHandler_Install();

// The crash signal handler: prints, writes the report, exits with code 1.
void Win32_ExceptionFilter(const host::CrashSignal& signal);

// Writes the crash report of a signal into the dump directory as "<uuid>.dmp".
void CreateMiniDump(const host::CrashSignal& signal);

// A fatal run-time library error: prints where and exits with code 1.
[[noreturn]] void Win32_RuntimeErrorHook(int type, const char* file, int line, const char* module);
