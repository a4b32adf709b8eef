// What the error report and the crash handler ask of the interpreter.
#pragma once

#include <cstdint>

// The code the interpreter is running and, with debug information, where.
struct VMRunningCodeInfo {
    const char* name;
    bool hasDebugInfo;
    int32_t line;
    const char* lineText;
};

// Fills info and returns true while the interpreter runs code.
bool VM_GetRunningCodeInfo(VMRunningCodeInfo* info);
