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
    uint8_t* condition;  // the table's own copy, or null
};

extern VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_COUNT];
// Set by the debugger link: breakpoints are not written back after a stop.
extern uint8_t g_VMBreakpointsOff;
// The debug loop's instruction counter between polls.
extern int32_t g_VMDebugInstructionCount;
extern uint32_t* const VM_BREAKPOINT_UNUSED;

// The debugger's step request: the mode (-1 none, 0 into, 1 over, 2 out)
// and the source, line and total depth of the code where it was asked for.
struct VMStepRequest {
    int32_t mode;
    const char* source;
    int32_t line;
    int32_t depth;
};
extern VMStepRequest g_VMStep;
// Set when the debugger asks the running code to stop where it is.
extern uint8_t g_VMBreakRequest;
// The debugger link's clock at its last poll.
extern int64_t g_VMLastPollTime;

void VMBreakpoint_ResetAll();
void VMBreakpoint_ClearAll();
// The condition is copied: the table never points into the request it came in.
void VMBreakpoint_Set(uint32_t* address, int32_t conditionLength, const uint8_t* condition);
void VMBreakpoint_Remove(uint32_t* address);
// The record whose patched address is this word, or null.
const VMBreakpoint* VMBreakpoint_Find(const uint32_t* address);
void VMBreakpoint_ApplyAll();
void VMBreakpoint_RestoreAll();

struct VMState;
void VMStep_Clear();
// Asks for a step of the mode from where the current run stands.
void VMStep_Request(int32_t mode);
// Before an instruction of the debug loop: whether the code stops there.
bool VMStep_ShouldBreak(const VMState* state);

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
