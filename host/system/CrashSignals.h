// The signals of a crash (faults and aborts), caught on a stack of their own
// so that a stack overflow can be reported too.
#pragma once

#include <cstdint>

namespace host {

struct CrashSignal {
    int number;
    const char* name;  // the short name: "SEGV"
    int code;  // why the system raised it
    uintptr_t address;  // the faulting address
};

// Runs inside the signal handler: only async-signal-safe calls.
using CrashHandler = void (*)(const CrashSignal& signal);

// Runs the handler when the process faults (segmentation, bus error,
// arithmetic, illegal instruction) or aborts. Each signal's default action
// is back in place when the handler runs, so a fault inside it ends the
// process. The unwinder that a native backtrace loads on first use is loaded
// now, outside any handler.
void CrashSignals_Install(CrashHandler handler);

}  // namespace host
