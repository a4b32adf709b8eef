// The debugger's breakpoint table over bytecode words, and small helpers of
// the interpreter and the exception unwinder.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

constexpr int32_t VM_BREAKPOINT_COUNT = 256;

struct VMBreakpoint {
    uint32_t savedWord;
    uint32_t* address;  // VM_BREAKPOINT_UNUSED when free
    int32_t conditionLength;
    const uint8_t* condition;
};

extern VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT];
// Set by the debugger link: breakpoints are not written back after a stop.
extern uint8_t g_VMBreakpointsOff;
// The debug loop's instruction counter between polls.
extern int32_t g_VMDebugInstructionCount;
extern uint32_t* const VM_BREAKPOINT_UNUSED;

void VMBreakpoint_ResetAll();
void VMBreakpoint_ClearAll();
void VMBreakpoint_Set(uint32_t* address, int32_t conditionLength, const uint8_t* condition);
void VMBreakpoint_Remove(uint32_t* address);
void VMBreakpoint_ApplyAll();
void VMBreakpoint_RestoreAll();

struct CallableTarget {
    VXObjectBase* method;  // a method object, or null
    int32_t builtin;  // a builtin index, or -1
    int32_t script;  // a script index, or -1
};
// A method object, a builtin index or a script; false for anything else.
bool Value_ToCallable(const RValue* value, CallableTarget* target);
// Sets up a record for n characters (text not cleared, reference count 1).
void RefString_NewWithCapacity(RefString* record, int32_t n);
void RValue_CopyConstruct(RValue* destination, const RValue* source);

struct CallStackFrame;
// Restore the two globals from the first field of a saved record.
void GC_SetCurrentSelf(VXObjectBase* const* saved);
void CallStack_SetHead(CallStackFrame* const* saved);
